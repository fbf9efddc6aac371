#pragma once

#include <string_view>

#include "service/query.h"

namespace step_service {

// Reads a JSON object whose values are all strings, e.g. {"user":"li","password":"..."}, into
// `fields` (UTF-8, escapes resolved). False for anything else: other JSON, a name given twice, a
// string that is not well-formed UTF-8 or holds U+0000, or a value over kMaxParameterBytes.
bool ParseJsonStrings(std::string_view json, FormFields& fields);

}  // namespace step_service
