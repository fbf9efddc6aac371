// What keeps a reply of the step service from the user, in plain words (GBK).
#pragma once

#include <cstdint>

#include "text/text.h"

// Why no whole reply came from the step service at host (host[:port]): failure is the internet
// client's error code, not 0; notDone says what did not happen where a retry would not help, e.g.
// "步数没有发送" in "步数服务（127.0.0.1:8443）的证书不受信任，步数没有发送。".
Text UnansweredProblem(std::uint32_t failure, const Text& host, const Text& notDone);

// Whether failure is a certificate refused: an authority not trusted, another name, out of date.
bool IsCertificateRefusal(std::uint32_t failure);
