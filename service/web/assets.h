#pragma once

#include <string>
#include <string_view>

namespace step_service {

// The pages' style sheet and icon, compiled into the program from service/web/assets/.
extern const std::string_view kAppCss;
extern const std::string_view kIconSvg;

// The CSP source of the style sheet, 'sha256-...', so that pages may carry it inline.
const std::string& AppCssSource();

}  // namespace step_service
