#include "store_address.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

namespace brindle::station {

QString StoreAddress::shown() const
{
    switch (engine) {
    case Engine::Sqlite: return "sqlite:" + path;
    case Engine::Postgres:
        return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
    case Engine::Odbc: {
        QString text = odbc;
        static const QRegularExpression secret(QStringLiteral("((?:^|;)\\s*(?:pwd|password)\\s*=)(\\{[^}]*\\}|[^;]*)"),
                                               QRegularExpression::CaseInsensitiveOption);
        return "odbc:" + text.replace(secret, QStringLiteral("\\1***"));
    }
    }
    return {};
}

QString StoreAddress::odbcString() const
{
    QString text = QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;Uid=%4;")
                       .arg(host).arg(port).arg(database, user);
    if (!password.isEmpty())
        text += "Pwd={" + password + "};";
    return text;
}

std::optional<StoreAddress> parseStoreAddress(const QString& text, QString* error)
{
    StoreAddress address;
    if (text.startsWith(QLatin1String("sqlite:"))) {
        address.path = text.mid(7);
        if (address.path.startsWith(QLatin1String("//")))
            address.path = address.path.mid(2); // sqlite://PATH, as some tools write it
        if (!address.path.isEmpty())
            return address;
    } else if (text.startsWith(QLatin1String("odbc:"))) {
        address.engine = StoreAddress::Engine::Odbc;
        address.odbc = text.mid(5);
        if (!address.odbc.trimmed().isEmpty())
            return address;
    } else if (text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"))) {
        const QUrl url(text, QUrl::StrictMode);
        address.engine = StoreAddress::Engine::Postgres;
        address.host = url.host();
        address.port = url.port(5432);
        address.user = url.userName();
        address.password = url.password();
        address.database = url.path().mid(1);
        for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            address.options += (address.options.isEmpty() ? "" : ";") + key + "=" + value;
        if (url.isValid() && !address.host.isEmpty() && !address.user.isEmpty() && !address.database.isEmpty()
            && !address.database.contains('/'))
            return address;
        *error = QStringLiteral("--store: a PostgreSQL store is postgresql://user[:password]@host[:port]/database.");
        return std::nullopt;
    }
    // Only the scheme is repeated: what follows it may hold a password.
    *error = "--store is sqlite:PATH, postgresql://user@host[:port]/database or odbc:CONNECTION-STRING, not \""
             + text.section(':', 0, 0).left(20) + ":...\".";
    return std::nullopt;
}

QString defaultStorePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        folder = QStringLiteral(".");
    return folder + QStringLiteral("/brindle/serials.sqlite");
}

} // namespace brindle::station
