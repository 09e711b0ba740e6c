#include "util/secret_redaction.h"

#include "util/text.h"

namespace tunox {

std::string RedactSecret(std::string_view text, std::string_view secret) {
    if (secret.empty()) return std::string(text);
    return ReplaceAll(text, secret, "***");
}

}  // namespace tunox
