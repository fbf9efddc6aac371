/*
 * Returns the authority file path this program's build defines.
 */
#include "platform/wininet/linux/trusted_authority_file.h"

const char* TrustedAuthorityFile() { return STEP_SERVICE_CA_FILE; }
