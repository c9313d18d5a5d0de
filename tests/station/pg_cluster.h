#pragma once
// The throw-away PostgreSQL server of the tests registered with POSTGRES: pg_cluster.sh starts
// it before them and leaves its address in BRINDLE_PG_DIR, a folder Wine reaches as Z:.

#include <QFile>
#include <QString>
#include <QUrl>

struct PgCluster {
    QString url; // postgresql://brindle:PASSWORD@127.0.0.1:PORT/brindle
    QString password;
    int port = 0;

    // Empty when the folder holds no running cluster's address.
    static PgCluster read(const QString &dir = QStringLiteral(BRINDLE_PG_DIR))
    {
        const auto line = [&dir](const char *name) {
            QFile file(dir + QLatin1Char('/') + QLatin1String(name));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readLine()).trimmed() : QString();
        };
        PgCluster cluster;
        cluster.url = line("url");
        cluster.password = line("password");
        cluster.port = line("port").toInt();
        return cluster;
    }
    bool isValid() const { return QUrl(url).isValid() && !password.isEmpty() && port > 0; }

    // The same server through the PostgreSQL ODBC driver, as Windows reaches it.
    QString odbcConnection(const QString &pwd) const
    {
        return QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=brindle;"
                              "Uid=brindle;Pwd=%2")
            .arg(port)
            .arg(pwd);
    }
};
