# Writes OUTPUT, a C++ source that defines `std::string_view step_service::NAME` holding the
# bytes of INPUT, so that the service carries its page assets in the program.
# Usage: cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DNAME=kSomething -P embed_asset.cmake
file(READ ${INPUT} bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${bytes}")
file(WRITE ${OUTPUT} "// Made from ${INPUT} at build time.\n#include <string_view>\n\n"
  "namespace step_service {\nnamespace {\nconstexpr char kBytes[] =\n    \"${escaped}\";\n}\n\n"
  "extern const std::string_view ${NAME};\n"
  "const std::string_view ${NAME}(kBytes, sizeof kBytes - 1);\n\n}  // namespace step_service\n")
