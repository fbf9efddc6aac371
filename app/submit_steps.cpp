// The 更新步数 button.
#include "app/remembered_account.h"
#include "app/windows.h"
#include "forms/forms.h"
#include "platform/toolkit/toolkit.h"
#include "submit/step_submission.h"

void SubmitSteps() {
  // A character GBK lacks would be sent as '?': some other account or password, which the
  // service refuses and counts against the account.
  const std::optional<Text> account = TypedBoxText(kAccountBox, "帐号");
  const std::optional<Text> password = account ? TypedBoxText(kPasswordBox, "密码") : std::nullopt;
  const std::optional<Text> steps = password ? TypedBoxText(kStepsBox, "步数") : std::nullopt;
  if (!steps) return;
  SubmissionOutcome outcome = SubmitStepCount(*account, *password, *steps);

  // What is remembered is exactly what was sent: the boxes as read before the request.
  if (outcome.accepted) RememberAccount(*account, *password);
  // Closing the window ended the request: nobody is left to read a box.
  if (!outcome.cancelled) ShowMessage(OutcomeMessage(outcome), kMessageCaption);
}
