#include "dbaccess/drivers/mysql_login.h"

#include <memory>

#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "dbaccess/drivers/driver_timeouts.h"
#include "util/text.h"

namespace tunox {

namespace {

// "utf8" is MySQL's three-byte subset; the four-byte form carries every
// character, also those (emoji and the like) that the smaller one loses.
std::string CharacterSetOf(const std::string& codepage) {
    const std::string lower = LowerCaseAscii(codepage);
    if (lower.empty() || lower == "utf8" || lower == "utf-8") return "utf8mb4";
    return codepage;
}

int SslSlot(const std::string& name) {
    const char* names[] = {"ssl_key", "ssl_cert", "ssl_ca", "ssl_capath", "ssl_cipher"};
    for (int i = 0; i < 5; ++i)
        if (name == names[i] || name == std::string("mysql_") + names[i]) return i;
    return -1;
}

const char* OrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

}  // namespace

void MysqlLogin::RequireTls(const MysqlApi& api, MYSQL* mysql) const {
    // Other client libraries take the TLS files but may go on in the clear
    // when the server offers no TLS; they are not told otherwise here.
    if (api.ssl_set == nullptr || api.optionsv == nullptr)
        throw EDatabaseError("The client library \"" + api.library->File() +
                             "\" cannot be made to require TLS, which the ssl_ settings ask for");
    api.ssl_set(mysql, OrNull(ssl[0]), OrNull(ssl[1]), OrNull(ssl[2]), OrNull(ssl[3]), OrNull(ssl[4]));
    // Without both the library goes on in the clear, login and all, when
    // the server offers no TLS: only a server certificate to verify makes
    // it refuse such a server before it sends anything. The certificate is
    // verified against the CA given, or the system's trusted ones.
    const my_bool on = 1;
    if (api.options(mysql, MYSQL_OPT_SSL_ENFORCE, &on) != 0 ||
        api.options(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on) != 0)
        throw EDatabaseError("The client library \"" + api.library->File() + "\" refused to require TLS");
}

MysqlLogin::MysqlLogin(const TZConnection& settings)
    : host(settings.HostName),
      user(settings.User),
      password(settings.Password),
      database(settings.Database),
      charset(CharacterSetOf(settings.ClientCodepage)),
      port(static_cast<unsigned int>(settings.Port)),
      // The client library waits for ever by default; each limit can be
      // set through a property (0: no limit).
      connectTimeout(kDefaultConnectTimeoutSeconds),
      readTimeout(kDefaultInactivityTimeoutSeconds),
      writeTimeout(kDefaultInactivityTimeoutSeconds) {
    for (int i = 0; i < settings.Properties.Count(); ++i) {
        const std::string name = LowerCaseAscii(Trim(settings.Properties.Name(i)));
        const std::string value = settings.Properties.ValueFromIndex(i);
        const auto seconds = [&](int fallback) { return static_cast<unsigned int>(TimeoutValue(value, fallback)); };
        if (name == "connect_timeout" || name == "mysql_opt_connect_timeout" || name == "timeout")
            connectTimeout = seconds(kDefaultConnectTimeoutSeconds);
        else if (name == "read_timeout" || name == "mysql_opt_read_timeout")
            readTimeout = seconds(kDefaultInactivityTimeoutSeconds);
        else if (name == "write_timeout" || name == "mysql_opt_write_timeout")
            writeTimeout = seconds(kDefaultInactivityTimeoutSeconds);
        else if (const int slot = SslSlot(name); slot >= 0)
            ssl[static_cast<std::size_t>(slot)] = value;
    }
    for (const std::string& setting : ssl)
        if (!setting.empty()) useSsl = true;
}

bool MysqlLogin::Connect(const MysqlApi& api, MYSQL* mysql, bool withDatabase) const {
    api.options(mysql, MYSQL_SET_CHARSET_NAME, charset.c_str());
    api.options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    api.options(mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    api.options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
    if (useSsl) RequireTls(api, mysql);
    // CLIENT_FOUND_ROWS: an UPDATE counts the rows it matched, so an edit
    // that writes the values a row already has still changes one row.
    return api.real_connect(mysql, OrNull(host), OrNull(user), password.c_str(),
                            withDatabase ? OrNull(database) : nullptr, port, nullptr,
                            CLIENT_FOUND_ROWS | CLIENT_MULTI_RESULTS) != nullptr;
}

bool KillQuery(const MysqlApi& api, const MysqlLogin& login, unsigned long threadId) {
    const std::unique_ptr<MYSQL, decltype(api.close)> side(api.init(nullptr), api.close);
    if (side == nullptr || !login.Connect(api, side.get(), false)) return false;
    const std::string kill = "KILL QUERY " + std::to_string(threadId);
    return api.real_query(side.get(), kill.data(), kill.size()) == 0;
}

}  // namespace tunox
