// Reading content files: JSON parsing that reports line:column, and binding JSON values to
// the fields that components and assets declare through their fields() visitor. Shared by
// the scene loader and the asset table; engine-internal (game code never sees JSON).
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fields.h"

namespace cb {

class Asset;
class GameObject;

namespace content {

using Json = nlohmann::json;

struct TextPosition {
    std::size_t line = 1;    // 1-based
    std::size_t column = 1;  // 1-based, in bytes
};
// Where the byte that ends `text.substr(0, offset)` sits.
TextPosition text_position(std::string_view text, std::size_t offset);

// The whole text of a content file; ContentError "label: ..." when it cannot be read.
std::string read_text_file(const std::filesystem::path& file, const std::string& label);

// Parses a whole file's text; a syntax error throws ContentError "label:line:column: ...".
// When `stop` is given and becomes true, parsing gives up soon after (ContentError too).
Json parse_json(std::string_view text, const std::string& label,
                const std::atomic<bool>* stop = nullptr);

// The problems found in one file. Loading goes on after most of them, so a designer sees
// every mistake of the file at once; raise() throws them as one ContentError.
class Problems {
  public:
    explicit Problems(std::string file) : file_(std::move(file)) {}
    // Adds "file: where: what".
    void add(std::string_view where, std::string_view what);
    bool empty() const { return count_ == 0; }
    void raise_if_any() const;

  private:
    static constexpr std::size_t kShown = 20;
    std::string file_;
    std::vector<std::string> lines_;
    std::size_t count_ = 0;
};

// What references in field values resolve against.
struct Resolver {
    std::function<GameObject*(const std::string& path)> object;
    std::function<Asset*(const std::string& name)> asset;
};

// "the string \"fast\"", "the number 2.5", "an array of 2 values", "null", ... for messages.
std::string describe(const Json& value);
// "wrong type: expected <expected>, found <describe(value)>".
std::string wrong_type(std::string_view expected, const Json& value);
// A text from the file, quoted and escaped for a message, cut when very long.
std::string quote(std::string_view text);
// The kind ("texture", "material", ...) of an asset, for messages.
const char* asset_kind(const Asset* asset);
// The closest of `names` to a misspelt `word`, or empty when none is close.
std::string closest(std::string_view word, const std::vector<std::string>& names);

// True when the field names something (object, component, asset), or is a list of such.
bool is_reference(const FieldRef& ref);

// Binds one value. On failure returns the message, and `sub` gets the part of the field it
// concerns ("[2]" for a list element); the field keeps the value it had.
std::string bind_value(const Json& value, const FieldRef& ref, const Resolver& resolver,
                       std::string& sub);

// Binds the values of one JSON object through a fields() declaration. Messages read
// "file: <where>: <prefix><field>: <what>", e.g. "...: Canvas/menu: mainmanu.speed: ...".
class FieldBinder final : public FieldVisitor {
  public:
    FieldBinder(const Json& values, const Resolver& resolver, Problems& problems,
                std::string_view where, std::string_view prefix, bool references_required);
    void visit(std::string_view name, FieldRef ref) override;
    // Reports every key of the values that no field declared and that is not `reserved`.
    void check_unknown(std::initializer_list<std::string_view> reserved);
    // Adds a problem about a field of this owner.
    void problem(std::string_view field, std::string_view what);

  private:
    const Json& values_;
    const Resolver& resolver_;
    Problems& problems_;
    std::string_view where_;
    std::string_view prefix_;
    bool references_required_;
    std::vector<std::string> declared_;
};

}  // namespace content
}  // namespace cb
