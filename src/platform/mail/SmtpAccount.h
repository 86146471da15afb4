#pragma once

#include "platform/Result.h"

#include <QString>

#include <optional>

class UserDefaults;

// The SMTP account mail goes out through, from the settings:
//   MailSmtpServer   host name (no account without it)
//   MailSmtpPort     port (default 465 for "tls", 587 for "starttls", 25 for "none")
//   MailSmtpSecurity "tls" (the default: TLS from the first byte), "starttls" (required, never
//                    skipped) or "none" (only to a server on this machine)
//   MailSmtpUser     the login name; empty for a server that takes mail without one
//   MailFrom         the sender's address (default: the login name)
// The password is never a setting: it lives in the system keyring (Keyring).
struct SmtpAccount {
    enum class Security { Tls, StartTls, None };

    QString host;
    int port = 465;
    Security security = Security::Tls;
    QString user;
    QString from;

    // The account of the settings; nothing when none is set up. Fails, saying why, when a
    // set-up account cannot be used (callers count it as none).
    static Result<std::optional<SmtpAccount>> fromSettings(const UserDefaults &settings);
    // Whether the account can be used as it is (see fromSettings).
    Result<> isUsable() const;
    // "smtps://host:port" or "smtp://host:port".
    QString url() const;
    // The keyring entry of the password.
    QString keyringKey() const;
    bool isLoopback() const;
};
