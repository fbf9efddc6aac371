// The certificate authority file a program is built to trust besides the system's. It is compiled
// per program, not per library: the test build's programs trust the build's own authority, the
// packaged utility the one the step-service package makes on the machine it is installed on.
#pragma once

// The PEM file's path, fixed at build time; empty when the program trusts no extra authority.
const char* TrustedAuthorityFile();
