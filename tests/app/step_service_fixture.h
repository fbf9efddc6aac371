// The real step service the command-line tests submit to, with three accounts of one password:
// NAME, NAME-2 and NAME-3. On Linux the suite starts its own service; in the Windows leg
// tools/test_windows.sh starts it and names its port and first account.
#pragma once

#include <memory>
#include <string>

#include "text/text.h"

class StepServiceForTests {
 public:
  // Starts or finds the service and aims the submission flow at it; false (with a reason) when
  // there is none to be had.
  bool Start(std::string* reason);
  void Stop();
  // Aims the submission flow at the service again (after a test aimed it elsewhere).
  void Aim() const;

  const Text& account() const { return account_; }
  const Text& password() const { return password_; }
  // Whether the counts it recorded can be looked at (the Linux service's own command).
  bool CanReadRecords() const;
  // The records of account ("YYYY-MM-DD\tSTEPS\t..." lines); empty where they cannot be read.
  std::string Records(const Text& account) const;

 private:
  struct Running;
  std::shared_ptr<Running> running_;
  Text host_;
  Text account_;
  Text password_;
};
