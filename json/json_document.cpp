// The document's lifecycle, its engine, parsing, path resolution and reading text.
#include "json/json_document.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "json/document_internal.h"
#include "json/document_script.h"

namespace {

const Text kDocumentName = "da";

// Error numbers come as reals: truncated toward zero, the low 32 bits kept.
int LowBitsOf(double number) {
  // NaN, infinities and anything beyond about ±9.2e18 would overflow the int64 conversion, so they
  // read as 0.
  if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) return 0;
  // Truncated to int64, then its low 32 bits reinterpreted as int: -1.0 gives -1, and 4294967297.0
  // gives 1.
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(number)));
}

int ErrorNumberProperty(const ScriptControl& engine, const char* name) {
  std::optional<ScriptValue> value = ScriptErrorProperty(engine, name);
  // A missing property, or one that does not convert to a number, reads as 0.
  return value ? LowBitsOf(ScriptValueToNumber(*value).value_or(0.0)) : 0;
}

Text ErrorTextProperty(const ScriptControl& engine, const char* name) {
  std::optional<ScriptValue> value = ScriptErrorProperty(engine, name);
  return value ? ScriptValueToText(*value).value_or(Text()) : Text();
}

void ReadParseError(const ScriptControl& engine, ParseError* error) {
  error->number = ErrorNumberProperty(engine, "Number");
  error->source = ErrorTextProperty(engine, "Source");
  error->description = ErrorTextProperty(engine, "Description");
  error->helpFile = ErrorTextProperty(engine, "HelpFile");
  error->helpContext = ErrorNumberProperty(engine, "HelpContext");
  error->lineText = ErrorTextProperty(engine, "Text");
  error->line = ErrorNumberProperty(engine, "Line");
  error->column = ErrorNumberProperty(engine, "Column");
}

}  // namespace

// The engine is only marked due here, and Engine() builds it on first need.
JsonDocument::JsonDocument() : name_(kDocumentName), engineDue_(true) {}

JsonDocument::JsonDocument(Text name, ScriptControl engine)
    : name_(std::move(name)), engine_(std::move(engine)) {}

// The name is copied, so the moved-from document keeps it. Clearing its engineDue_ keeps it from
// ever building an engine.
JsonDocument::JsonDocument(JsonDocument&& other) noexcept
    : name_(other.name_),
      engine_(std::move(other.engine_)),
      engineDue_(std::exchange(other.engineDue_, false)) {}

JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept {
  if (this != &other) {
    name_ = other.name_;
    engine_ = std::move(other.engine_);
    engineDue_ = std::exchange(other.engineDue_, false);
  }
  return *this;
}

// Engine() builds a due engine first, so both documents hold the same engine.
JsonDocument JsonDocument::Copy() { return JsonDocument(name_, Engine()); }

ScriptControl JsonDocument::GetEngine() { return Engine(); }

void JsonDocument::CreateEngine() {
  // The old engine goes first, so that two heaps are never held at once for one document.
  engine_.reset();
  engineDue_ = false;
  engine_ = CreateScriptControl();
  // engineDue_ is already false, so a failed creation leaves the document without an engine for
  // good.
  if (engine_ == nullptr) return;
  ScriptSetLanguage(engine_, "JavaScript");
  AddCode(DocumentScript());
  EvalBool("var " + name_ +
           " = {}, str_Code = String.fromCharCode(9216), str_reg = new RegExp(str_Code, 'g')");
}

bool JsonDocument::Parse(const Text& text, const ParseOptions& options) {
  // Every Parse starts on a fresh engine; one still due is simply made now.
  if (engine_ == nullptr && !engineDue_) return false;
  CreateEngine();
  if (engine_ == nullptr) return false;
  // Setting null first makes a text that fails to run leave null, not the empty object
  // CreateEngine stored, so the result is false.
  EvalBool("var " + name_ + " = null");
  AddCode(options.direct ? "var " + name_ + " = " + text
                         : "var " + name_ + " = eval(" + text + ")");
  if (options.error != nullptr) ReadParseError(engine_, options.error);
  return EvalBool(name_ + " != null");
}

bool JsonDocument::Clear() { return EvalBool(name_ + " = {}"); }

Text JsonDocument::ToText() { return EvalText(JsonScript(name_)); }

bool JsonDocument::ResolvePath(Text* path) {
  Text scratch;
  if (path == nullptr) path = &scratch;
  // A path that already starts with the name is kept only when it evaluates to a value. Otherwise
  // it is prefixed like any other path.
  if (TextStartsWith(*path, name_) && EvalBool(*path + " != null")) return true;
  // Examples: "" becomes "da", "[2]" becomes "da[2]", and "msg" becomes "da.msg".
  if (path->empty()) {
    *path = name_;
  } else if ((*path)[0] == '[') {
    *path = name_ + *path;
  } else {
    *path = name_ + "." + *path;
  }
  return EvalBool(*path + " != null");
}

Text JsonDocument::GetText(const Text& path, const ValueOptions& options) {
  // ResolvedPath rewrites a copy, so the caller's path stays as given.
  Text resolved = ResolvedPath(path);
  if (options.asJson) return EvalText(JsonScript(resolved));
  return EvalText(resolved + ".toString()" + kBackslashesBack);
}
