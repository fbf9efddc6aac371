// The real step service the command-line tests submit to, with three accounts of one password:
// NAME, NAME-2 and NAME-3. On Linux the suite starts its own service; in the Windows leg
// tools/test_windows.sh starts it and names its port and first account.
#pragma once

#include <memory>
#include <string>

#include "text/text.h"

class StepServiceForTests {
 public:
  struct Running;  // a service the suite started (Linux)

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

  // Records steps for account on the day daysAgo days before today (UTC) straight into the
  // service's store, as if submitted then; false where the store cannot be reached (Windows).
  bool RecordPastDay(const Text& account, int daysAgo, int steps) const;

  // A second service with the same accounts, on another loopback port, whose certificate comes
  // from an authority of its own. Linux: started by the first call; Windows: the leg's "foreign".
  struct Second {
    Text host;            // "127.0.0.1:PORT"
    Text authorityFile;   // its authority's certificate, a path the program takes
    Text otherAuthority;  // another authority's certificate, which did not issue it
  };
  // False (with a reason) when there is none to be had.
  bool StartSecond(Second* second, std::string* reason);

 private:
  std::shared_ptr<Running> running_;
  std::shared_ptr<Running> second_;
  Text host_;
  Text account_;
  Text password_;
};
