// Where the store lives, as --store names it: a SQLite file on this machine, or a PostgreSQL
// server for a line of stations (through Qt's PostgreSQL driver, or ODBC where Qt has none).
#pragma once

#include <QString>

#include <optional>

namespace brindle::station {

struct StoreAddress {
    enum class Engine { Sqlite, Postgres, Odbc };
    Engine engine = Engine::Sqlite;
    QString path;       // sqlite
    QString host;       // postgres
    int port = 5432;
    QString database, user, password; // an empty password leaves it to PGPASSWORD or .pgpass
    QString options;    // postgres: the URL's query, as the driver's connect options
    QString odbc;       // odbc: the connection string

    // The address as messages name it: never the password.
    QString shown() const;
    // The ODBC connection string for a postgresql:// address, for a Qt without its PostgreSQL
    // driver (Windows).
    QString odbcString() const;
};

// sqlite:PATH, postgresql://user[:password]@host[:port]/database, odbc:CONNECTION-STRING;
// nullopt with *error set otherwise.
std::optional<StoreAddress> parseStoreAddress(const QString& text, QString* error);

// The store used when serial numbers are asked for without --store: serials.sqlite in the
// user's data folder.
QString defaultStorePath();

} // namespace brindle::station
