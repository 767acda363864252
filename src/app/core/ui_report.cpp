/*
 * Turns the screen as it stands into a flat list of elements and writes that list as JSON.
 * write_ui_report opens the file and passes the result of ui_report through ui_report_json.
 * ui_report asks the overlay layout first: an ad card or a dialog replaces the whole list,
 * otherwise the canvases are walked from back to front, covered elements are dropped and the
 * banners are added. Rectangles keep a bottom-left origin until the JSON step flips them.
 */
#include "app/core/ui_report.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/core/app.h"
#include "app/core/screen_layout.h"
#include "engine/event_system.h"
#include "engine/runtime.h"
#include "platform/behaviour.h"
#include "platform/minimap.h"
#include "sdk/sim_ad_sdk.h"
#include "sdk/sim_consent.h"

namespace cb {

namespace {

// An entry with what the covering test needs besides its rectangle. The object is borrowed from
// the live scene, so a Shown must not outlast the call that made it.
struct Shown {
    UiReportEntry entry;
    const GameObject* object;
    bool takes_taps;
};

// A button that is enabled but not interactable still counts, since it stops the tap from reaching
// what lies beneath. An image counts only with raycast_target set.
bool takes_press(const GameObject& o) {
    if (auto* b = o.get_component<Button>(); b && b->enabled()) return true;
    auto* img = o.get_component<Image>();
    return img && img->enabled() && img->raycast_target;
}

// Adds a parent before its children, so a later place in `out` means drawn on top; the covering
// test in ui_report relies on this order. An inactive object ends its whole branch, while one
// without a Rect or anything to show is passed over and its children are still visited.
void collect(const GameObject& o, Vec2 screen, std::vector<Shown>& out) {
    if (!o.active_in_hierarchy()) return;
    const Rect* r = o.get_component<Rect>();
    if (r) {
        auto* img = o.get_component<Image>();
        auto* label = o.get_component<Label>();
        auto* button = o.get_component<Button>();
        auto* map = o.get_component<Minimap>();
        bool seen_image = img && img->enabled();
        bool seen_label = label && label->enabled() && !label->text.empty();
        bool press = takes_press(o);
        if (seen_image || seen_label || press || (map && map->enabled())) {
            // Starts as a plain image that does not react; the branches below change the kind
            // where something more specific applies.
            Shown s{{o.path(), "image", EventSystem::screen_rect(*r, screen), false}, &o, press};
            // A control is what reacts to a press: a button, or a behaviour's pointer hooks
            // (pedals, the wheel, a stick); the 3D view's full-screen drag pad stays an image.
            bool hooks = press && o.get_component<Behaviour>();
            Vec2 size = s.entry.rect.size();
            // Two percent of slack on each axis: on a 1000 x 500 screen, 980 x 490 already counts
            // as full.
            bool full_screen = size.x >= screen.x * 0.98f && size.y >= screen.y * 0.98f;
            // The first match wins, so a button that also has a map or pointer hooks is reported
            // as a button, with its own interactable flag.
            if (button && button->enabled()) {
                s.entry.kind = "button";
                s.entry.interactable = button->interactable;
            } else if (map && map->enabled()) {
                s.entry.kind = "minimap";
            } else if (hooks) {
                // A full-screen pad keeps the kind "image" but is still marked interactable.
                s.entry.kind = full_screen ? "image" : "button";
                s.entry.interactable = true;
            } else if (!seen_image && seen_label) {
                // Only text without an enabled image becomes a label; text on a picture stays an
                // image.
                s.entry.kind = "label";
            }
            out.push_back(s);
        }
    }
    for (auto* c : o.children()) collect(*c, screen, out);
}

// Starts from the parent, so an object is not its own descendant.
bool descends_from(const GameObject& o, const GameObject& ancestor) {
    for (const GameObject* p = o.parent(); p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

// Shared edges count as covered, so two equal rectangles cover each other and only their order
// decides which one is hidden.
bool covers(const Rect2& a, const Rect2& b) {
    return a.min.x <= b.min.x && a.min.y <= b.min.y && a.max.x >= b.max.x && a.max.y >= b.max.y;
}

}  // namespace

std::vector<UiReportEntry> ui_report(App& app, Vec2 screen) {
    Runtime& rt = app.runtime();
    std::vector<UiReportEntry> out;
    const OverlayLayout overlay = overlay_layout(app.ad_sdk(), app.consent(), screen);
    const bool blocked = overlay.ad_card || overlay.dialog;
    if (!blocked) {
        // Canvases in drawing order, then each one's objects in hierarchy order.
        std::vector<std::pair<int, const GameObject*>> canvases;
        for (Scene* s : rt.live_scenes())
            for (const auto& o : s->objects())
                if (o->active_in_hierarchy())
                    if (auto* c = o->get_component<Canvas>(); c && c->enabled())
                        canvases.push_back({c->sort_order, o.get()});
        // Stable, so canvases with equal sort_order keep the order in which scenes and objects
        // were met.
        std::stable_sort(canvases.begin(), canvases.end(),
                         [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<Shown> shown;
        for (auto& [_, c] : canvases)
            for (auto* child : c->children()) {
                // collect also walks into nested canvases, so elements whose Rect names another
                // canvas are dropped here; otherwise they would be listed twice. An element with
                // no extent on both axes goes too, while one of 200 x 0 stays.
                std::vector<Shown> part;
                collect(*child, screen, part);
                // A canvas nested in this one is listed in its own turn.
                for (auto& s : part)
                    if (s.entry.rect.size().x > 0 || s.entry.rect.size().y > 0)
                        if (s.object->get_component<Rect>()->canvas() == c->get_component<Canvas>())
                            shown.push_back(s);
            }
        // Looks for one later element that takes taps and covers this one completely. Descendants
        // are exempt, so a button is not hidden by its own picture. Two panels that each cover
        // half of an element leave it in the list.
        for (std::size_t i = 0; i < shown.size(); ++i) {
            bool hidden = false;
            for (std::size_t j = i + 1; j < shown.size() && !hidden; ++j)
                hidden = shown[j].takes_taps &&
                         !descends_from(*shown[j].object, *shown[i].object) &&
                         covers(shown[j].entry.rect, shown[i].entry.rect);
            if (!hidden) out.push_back(shown[i].entry);
        }
    }
    // A full-screen ad or the consent form lies over the banners too and takes every tap.
    int n = 0;
    // Banners are numbered in the order banner_rects gives them: Ads/banner0, Ads/banner1 and so
    // on.
    if (!blocked)
        for (const Rect2& b : banner_rects(app.ad_sdk(), screen))
            out.push_back({"Ads/banner" + std::to_string(n++), "banner", b, true});
    // The ad comes first: with both an ad card and a dialog present, only the ad is listed. Each
    // branch needs the layout to fill in the button rectangles together with the card or dialog.
    if (overlay.ad_card) {
        out.push_back({"Ads/full_screen", "image", {{0, 0}, screen}, false});
        out.push_back({"Ads/full_screen/card", "image", *overlay.ad_card, false});
        // The close button is listed before it may be used, with interactable false until then.
        out.push_back({"Ads/full_screen/close", "button", *overlay.ad_close, overlay.ad_closable});
    } else if (overlay.dialog) {
        out.push_back({"Consent/dialog", "image", *overlay.dialog, false});
        out.push_back({"Consent/dialog/accept", "button", *overlay.accept, true});
        out.push_back({"Consent/dialog/decline", "button", *overlay.decline, true});
    }
    return out;
}

std::string ui_report_json(const std::vector<UiReportEntry>& entries, Vec2 screen) {
    // Rounds to one decimal: 12.34 becomes 123.4, then 123, then 12.3. Whole numbers print without
    // a decimal point.
    auto num = [](float v) {
        std::ostringstream s;
        s << std::round(v * 10) / 10;
        return s.str();
    };
    auto quoted = [](const std::string& t) {
        std::string q = "\"";
        for (char c : t) {
            if (c == '"' || c == '\\') q += '\\';
            q += c;
        }
        return q + '"';
    };
    std::ostringstream o;
    o << "[\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const UiReportEntry& e = entries[i];
        const Rect2& r = e.rect;
        // The top edge becomes y: on a screen 1080 high, a rectangle from 100 to 300 is written
        // with y 780 and height 200. The comma is left off the last entry, as JSON requires.
        o << "  {\"path\": " << quoted(e.path) << ", \"kind\": \"" << e.kind << "\", \"rect\": ["
          << num(r.min.x) << ", " << num(screen.y - r.max.y) << ", " << num(r.size().x) << ", "
          << num(r.size().y) << "], \"interactable\": " << (e.interactable ? "true" : "false")
          << "}" << (i + 1 < entries.size() ? "," : "") << "\n";
    }
    o << "]\n";
    return o.str();
}

// Replaces an existing file. A file that fails to open skips the building of the report and ends
// in the same error as a failed write.
bool write_ui_report(App& app, Vec2 screen, const std::filesystem::path& file, std::string& error) {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    if (f) f << ui_report_json(ui_report(app, screen), screen);
    if (!f) {
        error = "cannot write the UI report to " + file.string();
        return false;
    }
    return true;
}

}  // namespace cb
