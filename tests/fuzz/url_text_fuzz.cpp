// URL dissection and the marker cuts of header lines, on arbitrary URLs and markers.
#include <fuzzer/FuzzedDataProvider.h>

#include "web/url_text.h"

// Position (-6 to 80) and label count (-2 to 6) both run below zero and past typical lengths. The
// URL takes the rest of the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const Text startMarker = input.ConsumeRandomLengthString(12);
  const Text endMarker = input.ConsumeRandomLengthString(12);
  const int position = input.ConsumeIntegralInRange(-6, 80);
  const int labelCount = input.ConsumeIntegralInRange(-2, 6);
  const bool flag = input.ConsumeBool();
  const Text url = input.ConsumeRemainingBytesAsString();

  ExtractHost(url);
  // The flag sets mainDomainOnly and keepPort to opposite values, so one input tries just one of
  // the two mixed combinations.
  ExtractHost(url, {.mainDomainOnly = flag, .keepPort = !flag});
  ExtractHost(url, {.mainDomainOnly = flag, .keepPort = !flag, .labelCount = labelCount});
  ExtractPort(url);
  ExtractPath(url);
  TextBetween(url, startMarker, endMarker, position, flag);
  TextBefore(url, startMarker, position, flag);
  return 0;
}
