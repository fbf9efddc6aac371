#pragma once

// The answers of the front door, each to one kind of request. They run on a pool: they wait
// for the store, and those given a ScryptArea hash a password in it.
#include <string>

#include "service/password_hash.h"
#include "service/query.h"
#include "service/web/front_door.h"

namespace step_service {

// pages_home.cpp
Handled ShowHome(const FrontDesk& desk, const WebRequest& request);
Handled RecordStepsFromPage(const FrontDesk& desk, const WebRequest& request);

// pages_account.cpp
Handled SignIn(const FrontDesk& desk, const WebRequest& request, ScryptArea& area);
Handled SignOut(const FrontDesk& desk, const WebRequest& request);
Handled ShowPasswordPage(const FrontDesk& desk, const WebRequest& request);
Handled ChangePassword(const FrontDesk& desk, const WebRequest& request, ScryptArea& area);
Handled ShowInvitation(const FrontDesk& desk, const WebRequest& request);
Handled Join(const FrontDesk& desk, const WebRequest& request, ScryptArea& area);

// history_api.cpp
Handled ApiSignIn(const FrontDesk& desk, const WebRequest& request, ScryptArea& area);
Handled ApiSignOut(const FrontDesk& desk, const WebRequest& request);
Handled ApiHistory(const FrontDesk& desk, const WebRequest& request);

// signed_in.cpp: what the answers share.

// The request's live session.
struct SignedIn {
  std::string id;
  std::string account;
};
// kDone with the session of the request's cookie, kNotFound without a live one, or the store's
// failure.
StoreResult FindSignedIn(const FrontDesk& desk, const WebRequest& request, SignedIn& signedIn);

// A page's POST from a signed-in page: true when it comes from this site and carries the
// session's anti-forgery token; `fields` then holds the form.
bool ReadSignedInForm(const WebRequest& request, const SignedIn& signedIn, FormFields& fields);

// The value of `name` in the target's query, empty when absent.
std::string QueryValue(const std::string& target, const std::string& name);

// A field of a form, empty when absent.
std::string FieldOf(const FormFields& fields, const std::string& name);

}  // namespace step_service
