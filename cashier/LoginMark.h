#pragma once

// The mark in the local login database that makes the next start an employee login: the
// merchant account's row with is_last_login 1 (set by the login library at an account
// login). Logout, a back-office reset, a broken or cleared account set and a failed
// synchronisation all clear it, so that the next start is an account login; they call this
// instead of writing the statement themselves.
void clearLastLoginMark();
