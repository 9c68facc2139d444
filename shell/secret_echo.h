// Whether a text from a server (an answer, a transport error) echoes a secret
// of the request, in any form a standard encoder gives it.
//
// Servers and proxies echo requests in error pages, JSON errors and logs,
// each escaping as its framework does: percent-encoding (once or twice, "+"
// for a blank), JSON (any character as \uXXXX, "\/", as Go and .NET escape
// "&" and "+"), HTML character references (decimal, hex, named), quoted-
// printable, base64 and base64url (with or without padding, broken into
// lines), hex. Rather than scrub each form from the text, which leaves any
// form not thought of behind, the text is decoded into every reading those
// encodings give (up to four layers deep, one inside another, also where
// only part of the secret is escaped) and searched for the secret and, where
// it would lie inside base64 or hex, for the digits that only the secret
// decides. A reason then quotes no part of a text that echoes one, nor of a
// text that names an "auth" parameter or key (a token this program may not
// know): it gives the status, the type and the length instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ratedesk {

// True when the text holds any of the secrets (empty ones are skipped) in
// any of the forms above, or an "auth" parameter or key ("auth=", "auth:",
// "\"auth\"", "'auth'", in any case and any of those encodings). Its first
// 64 KiB are searched: any form that reaches into a quoted start ends there.
bool echoesSecret(std::string_view text, const std::vector<std::string>& secrets);

}  // namespace ratedesk
