/*
 * Reads JSON content and binds it to the fields of game objects, with messages that point at the
 * exact spot. Text is loaded and parsed first, and a failure there throws at once. FieldBinder
 * then takes one declared field at a time, looks up its value and hands it to bind_value, which
 * checks the type and range, resolves references through the Resolver and returns an error text,
 * empty on success. Those errors gather in Problems, so one run can report several mistakes, and
 * raise_if_any throws them together at the end.
 */
#include "engine/json_fields.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "engine/content_error.h"
#include "platform/assets.h"
#include "platform/object.h"

namespace cb::content {

namespace {

// Merges several lambdas into one visitor, so that std::visit picks the branch by the type a
// FieldRef holds.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Builds the document through nlohmann's SAX interface rather than json::parse, because
// only the SAX error hook is told the byte offset of every error (number overflow too).
class DomBuilder {
  public:
    DomBuilder(Json& root, const std::atomic<bool>* stop) : root_(root), stop_(stop) {}

    // A callback that returns false ends the parse. put() does not return null, so plain values
    // let it go on.
    bool null() { return put(nullptr) != nullptr; }
    bool boolean(bool v) { return put(v) != nullptr; }
    bool number_integer(Json::number_integer_t v) { return put(v) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t v) { return put(v) != nullptr; }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return put(v) != nullptr; }
    bool string(Json::string_t& v) { return put(std::move(v)) != nullptr; }
    bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))) != nullptr; }
    bool start_object(std::size_t) {
        stack_.push_back(put(Json::object()));
        return go_on();
    }
    bool key(Json::string_t& k) {
        // A repeated key keeps the last value, as nlohmann's own parser does.
        slot_ = &(*stack_.back())[std::move(k)];
        return true;
    }
    bool end_object() {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        stack_.push_back(put(Json::array()));
        return go_on();
    }
    bool end_array() {
        stack_.pop_back();
        return true;
    }
    // Only the first error is kept, since returning false stops the parser here.
    bool parse_error(std::size_t position, const std::string&, const Json::exception& ex) {
        error_at = position;
        error = ex.what();
        return false;
    }

    std::size_t error_at = 0;
    std::string error;
    bool stopped = false;

  private:
    // A reader on a worker thread is told to stop when its loader closes.
    bool go_on() {
        // The flag is read once per 1024 opened objects and arrays, so a document with fewer is
        // read to its end. Relaxed order is enough because the flag guards no other data.
        if (stop_ && (++opened_ & 1023) == 0 && stop_->load(std::memory_order_relaxed))
            stopped = true;
        return !stopped;
    }

    // Stores a value where the parser currently stands and returns its final address. For {"a":
    // [1]}, the object becomes the root, key() points slot_ at "a", the array goes into that slot
    // and is pushed on the stack, and 1 is appended to it.
    Json* put(Json&& v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Json& top = *stack_.back();
        if (top.is_array()) {
            auto& arr = top.get_ref<Json::array_t&>();
            arr.push_back(std::move(v));
            return &arr.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }

    Json& root_;
    const std::atomic<bool>* stop_;
    std::size_t opened_ = 0;
    // The open containers, innermost last. The pointers hold because a container gains no elements
    // while one of its children is still open; the child is popped first.
    std::vector<Json*> stack_;
    // After a nested object closes, this still points into it, but key() sets it again before the
    // next member's value arrives.
    Json* slot_ = nullptr;
};

// nlohmann's messages start "[json.exception.parse_error.101] parse error at line 2,
// column 4: "; we give our own position, so only the part after that is kept.
std::string strip_nlohmann_prefix(std::string m) {
    if (!m.empty() && m.front() == '[') {
        auto close = m.find("] ");
        if (close != std::string::npos) m.erase(0, close + 2);
    }
    // Cuts at the first ": " only, so later colons survive. A message without this opening, such
    // as the one for number overflow, loses just its bracketed id.
    if (m.rfind("parse error", 0) == 0) {
        auto colon = m.find(": ");
        if (colon != std::string::npos) m.erase(0, colon + 2);
    }
    return m;
}

std::string wrong(std::string_view expected, const Json& v) {
    return wrong_type(expected, v);
}

std::string out_of_range(const Json& v, std::string_view what) {
    return "out of range: " + describe(v) + " does not fit " + std::string(what);
}

std::string bind_int(const Json& v, int& out) {
    // Must come before the is_number_integer test, which is also true for unsigned values; there a
    // huge one would turn negative in int64_t and be reported wrongly or accepted.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT_MAX)) return out_of_range(v, "an integer");
        out = static_cast<int>(u);
        return {};
    }
    if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (i < INT_MIN || i > INT_MAX) return out_of_range(v, "an integer");
        out = static_cast<int>(i);
        return {};
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // Whole numbers written as floats are accepted: 3.0 binds as 3, while 3.5 is a wrong type
        // and 1e10 is out of range. The range test has to precede the cast, since converting a
        // double that does not fit an int is undefined.
        if (std::trunc(d) != d) return wrong("an integer", v);
        if (d < INT_MIN || d > INT_MAX) return out_of_range(v, "an integer");
        out = static_cast<int>(d);
        return {};
    }
    return wrong("an integer", v);
}

std::string bind_float(const Json& v, float& out, std::string_view expected = "a number") {
    if (!v.is_number()) return wrong(expected, v);
    double d = v.get<double>();
    // Checked as a double, before narrowing: 1e39 is a valid double but larger than a float can
    // hold.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return out_of_range(v, "a float");
    out = static_cast<float>(d);
    return {};
}

// Fills `n` floats from an array of exactly n numbers.
std::string bind_floats(const Json& v, float* out, std::size_t n, std::string_view expected,
                        std::string& sub) {
    if (!v.is_array() || v.size() != n) return wrong(expected, v);
    // Room for four numbers, so n must not exceed 4. Filling a copy first leaves the target
    // untouched when a later element is bad. Callers pass the address of x, so the components must
    // lie next to each other in order.
    float tmp[4];
    for (std::size_t i = 0; i < n; ++i) {
        if (auto e = bind_float(v[i], tmp[i]); !e.empty()) {
            sub = "[" + std::to_string(i) + "]";
            return e;
        }
    }
    std::copy(tmp, tmp + n, out);
    return {};
}

constexpr const char* kColorExpected = "a color [r, g, b], [r, g, b, a] or \"#rrggbb[aa]\"";

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string bind_color(const Json& v, Color& out, std::string& sub) {
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return wrong(kColorExpected, v);
        float c[4] = {1, 1, 1, 1};
        // Each step reads two digits after the "#". For "#ff8000", i = 0, 2, 4 gives 255, 128 and
        // 0, so the color is 1, about 0.502 and 0, and alpha keeps its default of 1. Nine
        // characters add a fourth step for alpha.
        for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
            int hi = hex_digit(s[i + 1]), lo = hex_digit(s[i + 2]);
            if (hi < 0 || lo < 0) return wrong(kColorExpected, v);
            c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = {c[0], c[1], c[2], c[3]};
        return {};
    }
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return wrong(kColorExpected, v);
    float c[4] = {1, 1, 1, 1};
    if (auto e = bind_floats(v, c, v.size(), kColorExpected, sub); !e.empty()) return e;
    // Array components are fractions, not bytes: [255, 0, 0] is refused with [0] named as the bad
    // element.
    for (std::size_t i = 0; i < v.size(); ++i)
        if (c[i] < 0 || c[i] > 1) {
            sub = "[" + std::to_string(i) + "]";
            return "out of range: color components go from 0 to 1, found " + describe(v[i]);
        }
    out = {c[0], c[1], c[2], c[3]};
    return {};
}

// A reference value: a non-empty string.
const std::string* reference_text(const Json& v, std::string_view expected, std::string& err) {
    if (!v.is_string()) {
        err = wrong(expected, v);
        return nullptr;
    }
    // The returned pointer looks into v itself, so it lasts only as long as v stays alive and
    // unchanged.
    const auto& s = v.get_ref<const std::string&>();
    if (s.empty()) {
        err = "empty reference: expected " + std::string(expected);
        return nullptr;
    }
    return &s;
}

}  // namespace

std::string quote(std::string_view s) {
    constexpr std::size_t kMax = 80;  // fuzzers and generators write very long names
    bool cut = s.size() > kMax;
    // Dumping as JSON adds the quotes and escapes control characters. The cut counts bytes and may
    // split a UTF-8 character; the replace handler substitutes the broken part, where the default
    // one would throw.
    std::string q = Json(std::string(cut ? s.substr(0, kMax) : s))
                        .dump(-1, ' ', false, Json::error_handler_t::replace);
    // Goes in front of the closing quote, so the dots appear inside the quoted text.
    if (cut) q.insert(q.size() - 1, "...");
    return q;
}

std::string wrong_type(std::string_view expected, const Json& v) {
    return "wrong type: expected " + std::string(expected) + ", found " + describe(v);
}

TextPosition text_position(std::string_view text, std::size_t offset) {
    // `offset` counts the bytes read, the last of which is the one in error.
    std::size_t at = std::min(offset == 0 ? 0 : offset - 1, text.size());
    std::string_view before = text.substr(0, at);
    TextPosition p;
    p.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    auto nl = before.rfind('\n');
    std::size_t line_start = nl == std::string_view::npos ? 0 : nl + 1;
    p.column = at - line_start + 1;
    return p;
}

std::string read_text_file(const std::filesystem::path& file, const std::string& label) {
    std::error_code ec;
    // The error_code overload does not throw for a bad path, so callers get a ContentError with
    // the label. Directories are refused here as well.
    if (!std::filesystem::is_regular_file(file, ec)) throw ContentError(label + ": no such file");
    // Binary mode keeps line endings as they are in the file, so byte offsets in the text match
    // it.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ContentError(label + ": cannot open the file");
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw ContentError(label + ": cannot read the file");
    return text;
}

Json parse_json(std::string_view text, const std::string& label, const std::atomic<bool>* stop) {
    Json root;
    DomBuilder builder(root, stop);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
        // Tested first because a stopped parse has no error text or position. It also surfaces as
        // a ContentError, so callers that must tell it from bad content need to look at their own
        // stop flag.
        if (builder.stopped) throw ContentError(label + ": reading stopped");
        TextPosition p = text_position(text, builder.error_at);
        throw ContentError(label + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) +
                           ": " + strip_nlohmann_prefix(builder.error));
    }
    return root;
}

void Problems::add(std::string_view where, std::string_view what) {
    // Counts the problems past kShown as well, though their text is dropped, so that raise_if_any
    // can say how many were left out.
    ++count_;
    if (lines_.size() >= kShown) return;
    std::string line = file_;
    line += ": ";
    if (!where.empty()) {
        line += where;
        line += ": ";
    }
    line += what;
    lines_.push_back(std::move(line));
}

void Problems::raise_if_any() const {
    // Does nothing without problems, so it can be called unconditionally once binding is done.
    if (count_ == 0) return;
    std::string all;
    for (const auto& l : lines_) {
        if (!all.empty()) all += '\n';
        all += l;
    }
    if (count_ > lines_.size())
        all += "\n" + file_ + ": and " + std::to_string(count_ - lines_.size()) + " more problems";
    throw ContentError(all);
}

std::string describe(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return v.get<bool>() ? "true" : "false";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "the number " + v.dump();
        case Json::value_t::string:
            return "the string " + quote(v.get_ref<const std::string&>());
        case Json::value_t::array:
            if (v.empty()) return "an empty array";
            return "an array of " + std::to_string(v.size()) +
                   (v.size() == 1 ? " value" : " values");
        case Json::value_t::object:
            return "an object";
        default:
            return "a value";
    }
}

// A null pointer or a type not listed gives "asset", because each dynamic_cast then yields null.
const char* asset_kind(const Asset* a) {
    if (dynamic_cast<const Texture*>(a)) return Texture::kKind;
    if (dynamic_cast<const Material*>(a)) return Material::kKind;
    if (dynamic_cast<const Sprite*>(a)) return Sprite::kKind;
    if (dynamic_cast<const SkyMaterial*>(a)) return SkyMaterial::kKind;
    if (dynamic_cast<const SoundClip*>(a)) return SoundClip::kKind;
    if (dynamic_cast<const AnimationClip*>(a)) return AnimationClip::kKind;
    if (dynamic_cast<const Model*>(a)) return Model::kKind;
    return "asset";
}

// Finds the name with the smallest edit distance (insert, delete or replace one character), or
// returns an empty string when none is near enough. Up to half the word's length may differ, and
// at least one character: for "colr" the limit is 2, and "color" at distance 1 is taken. On a tie
// the earlier name wins.
std::string closest(std::string_view word, const std::vector<std::string>& names) {
    constexpr std::size_t kLongest = 64;  // beyond that it is no misspelling
    if (word.empty() || word.size() > kLongest) return {};
    std::string best;
    // One more than the limit, because a candidate has to be strictly below it.
    std::size_t best_d = std::max<std::size_t>(1, word.size() / 2) + 1;
    std::vector<std::size_t> row, prev;
    for (const auto& n : names) {
        if (n.size() > kLongest) continue;
        prev.resize(n.size() + 1);
        row.resize(n.size() + 1);
        // Turning an empty prefix of the word into the first j characters of the name takes j
        // insertions.
        for (std::size_t j = 0; j <= n.size(); ++j) prev[j] = j;
        for (std::size_t i = 1; i <= word.size(); ++i) {
            row[0] = i;
            for (std::size_t j = 1; j <= n.size(); ++j) {
                std::size_t cost = word[i - 1] == n[j - 1] ? 0 : 1;
                row[j] = std::min({prev[j] + 1, row[j - 1] + 1, prev[j - 1] + cost});
            }
            // Only two rows of the table are kept. After the swap prev holds the row just
            // finished, which is why the result is read from prev and not from row.
            std::swap(row, prev);
        }
        if (prev[n.size()] < best_d) {
            best_d = prev[n.size()];
            best = n;
        }
    }
    return best;
}

bool is_reference(const FieldRef& ref) {
    return std::visit(Overloaded{
                          [](GameObject**) { return true; },
                          [](const ComponentRef&) { return true; },
                          [](const AssetRef&) { return true; },
                          [](const ListRef& l) {
                              // Look at the element type through a probe element.
                              std::size_t n = l.size();
                              // The second resize restores the old length. The call is recursive,
                              // so a list of lists counts as a reference if its innermost elements
                              // do.
                              l.resize(n + 1);
                              bool r = is_reference(l.at(n));
                              l.resize(n);
                              return r;
                          },
                          [](auto*) { return false; },
                      },
                      ref);
}

// Returns an empty string on success, otherwise the message, with sub set to the index path of the
// bad element if there is one. A single field is written only after its value has passed every
// check; a list may be left partly filled.
std::string bind_value(const Json& v, const FieldRef& ref, const Resolver& r, std::string& sub) {
    return std::visit(
        Overloaded{
            [&](int* p) { return bind_int(v, *p); },
            [&](float* p) { return bind_float(v, *p); },
            [&](double* p) -> std::string {
                if (!v.is_number()) return wrong("a number", v);
                *p = v.get<double>();
                return {};
            },
            [&](bool* p) -> std::string {
                if (!v.is_boolean()) return wrong("true or false", v);
                *p = v.get<bool>();
                return {};
            },
            [&](std::string* p) -> std::string {
                if (!v.is_string()) return wrong("a string", v);
                *p = v.get_ref<const std::string&>();
                return {};
            },
            [&](Vec2* p) { return bind_floats(v, &p->x, 2, "[x, y]", sub); },
            [&](Vec3* p) { return bind_floats(v, &p->x, 3, "[x, y, z]", sub); },
            [&](Color* p) { return bind_color(v, *p, sub); },
            [&](GameObject** p) -> std::string {
                std::string err;
                const std::string* path = reference_text(v, "a path to an object", err);
                if (!path) return err;
                GameObject* o = r.object(*path);
                if (!o) return "no object at path " + quote(*path);
                *p = o;
                return {};
            },
            [&](const ComponentRef& c) -> std::string {
                std::string err;
                const std::string* path =
                    reference_text(v, "a path to an object with a " + c.type, err);
                if (!path) return err;
                GameObject* o = r.object(*path);
                if (!o) return "no object at path " + quote(*path);
                // The first component that fits is taken, in the object's component order, so a
                // second one of the same type cannot be reached by path.
                for (const auto& comp : o->components())
                    if (c.accepts(comp.get())) {
                        c.set(comp.get());
                        return {};
                    }
                return "object " + quote(*path) + " has no " + c.type;
            },
            [&](const AssetRef& a) -> std::string {
                std::string err;
                const std::string* name = reference_text(v, "the name of a " + a.kind, err);
                if (!name) return err;
                Asset* found = r.asset(*name);
                if (!found) return "no " + a.kind + " named " + quote(*name);
                // Tested after the lookup, so a name that exists with another kind gets its own
                // message instead of "no such asset".
                if (!a.accepts(found))
                    return "asset " + quote(*name) + " is a " + asset_kind(found) + ", not a " +
                           a.kind;
                a.set(found);
                return {};
            },
            [&](const ListRef& l) -> std::string {
                if (!v.is_array()) return wrong("a list (an array)", v);
                // Sized before binding because l.at(i) must refer to an existing element. An empty
                // array therefore empties the list.
                l.resize(v.size());
                for (std::size_t i = 0; i < v.size(); ++i) {
                    std::string inner;
                    auto e = bind_value(v[i], l.at(i), r, inner);
                    if (!e.empty()) {
                        // Each level puts its index in front of the inner one: a bad second number
                        // in the third vector of a list gives "[2][1]". Binding stops there, so a
                        // list reports one problem at a time.
                        sub = "[" + std::to_string(i) + "]" + inner;
                        return e;
                    }
                }
                return {};
            },
        },
        ref);
}

FieldBinder::FieldBinder(const Json& values, const Resolver& resolver, Problems& problems,
                         std::string_view where, std::string_view prefix, bool references_required)
    : values_(values),
      resolver_(resolver),
      problems_(problems),
      where_(where),
      prefix_(prefix),
      references_required_(references_required) {
    declared_.reserve(16);
}

void FieldBinder::visit(std::string_view name, FieldRef ref) {
    // Recorded even when the content lacks the field, so check_unknown can suggest it for a
    // misspelt key.
    declared_.emplace_back(name);
    auto it = values_.find(name);
    if (it == values_.end()) {
        // Game code trusts its references; plain values keep the constructor's default.
        if (references_required_ && is_reference(ref)) problem(name, "missing field");
        return;
    }
    std::string sub;
    std::string err = bind_value(*it, ref, resolver_, sub);
    if (!err.empty()) problem(std::string(name) + sub, err);
}

// Call it after every visit(), because any key not declared by then is reported, except the
// reserved ones that the caller handles itself.
void FieldBinder::check_unknown(std::initializer_list<std::string_view> reserved) {
    for (const auto& [key, _] : values_.items()) {
        if (std::find(declared_.begin(), declared_.end(), key) != declared_.end()) continue;
        if (std::find(reserved.begin(), reserved.end(), key) != reserved.end()) continue;
        std::string hint = closest(key, declared_);
        std::string label = quote(key);
        // The outer quotes are dropped but the escaping and the length limit stay. A key "colr"
        // beside a declared "color" reads: colr: unknown field (did you mean "color"?).
        problem(
            label.substr(1, label.size() - 2),
            hint.empty() ? "unknown field" : "unknown field (did you mean " + quote(hint) + "?)");
    }
}

// Puts the prefix straight before the field name, with no separator, so the prefix must bring its
// own. Problems adds the file and the where part in front.
void FieldBinder::problem(std::string_view field, std::string_view what) {
    std::string msg(prefix_);
    msg += field;
    msg += ": ";
    msg += what;
    problems_.add(where_, msg);
}

}  // namespace cb::content
