// A chip's number in its field: each format at both ends of its range, and list files.
#include "serial_format.h"
#include "store_address.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace brindle::station;

class SerialFormatTest : public QObject {
    Q_OBJECT
private slots:
    void encodes_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("bytes"); // "" where the number does not fit
        QTest::newRow("le:1 lowest") << "le:1" << qint64(0) << "00";
        QTest::newRow("le:1 highest") << "le:1" << qint64(255) << "FF";
        QTest::newRow("le:1 past") << "le:1" << qint64(256) << "";
        QTest::newRow("le:2 order") << "le:2" << qint64(0x1234) << "3412";
        QTest::newRow("be:3 order") << "be:3" << qint64(0x123456) << "123456";
        QTest::newRow("be:3 highest") << "be:3" << qint64(0xFFFFFF) << "FFFFFF";
        QTest::newRow("be:3 past") << "be:3" << qint64(0x1000000) << "";
        QTest::newRow("le:8 highest") << "le:8" << std::numeric_limits<qint64>::max() << "FFFFFFFFFFFFFF7F";
        QTest::newRow("bcd:2 lowest") << "bcd:2" << qint64(0) << "0000";
        QTest::newRow("bcd:2 highest") << "bcd:2" << qint64(9999) << "9999";
        QTest::newRow("bcd:2 past") << "bcd:2" << qint64(10000) << "";
        QTest::newRow("bcd:3 digits") << "bcd:3" << qint64(123) << "000123";
        QTest::newRow("ascii:6 padded") << "ascii:6" << qint64(123) << "303030313233";
        QTest::newRow("ascii:2 highest") << "ascii:2" << qint64(99) << "3939";
        QTest::newRow("ascii:2 past") << "ascii:2" << qint64(100) << "";
        QTest::newRow("negative") << "le:4" << qint64(-1) << "";
    }
    void encodes()
    {
        QFETCH(QString, format);
        QFETCH(qint64, number);
        QFETCH(QString, bytes);
        QString error;
        const auto parsed = parseSerialFormat(format, &error);
        QVERIFY2(parsed, qPrintable(error));
        const auto encoded = encodeNumber(number, *parsed);
        QCOMPARE(encoded ? QString::fromLatin1(encoded->toHex().toUpper()) : QString(), bytes);
    }

    void refusesFormats()
    {
        QString error;
        for (const char* text : {"le:0", "le:9", "bcd:10", "ascii:19", "xx:2", "le", "le:two", ""})
            QVERIFY2(!parseSerialFormat(QString::fromLatin1(text), &error), text);
        QVERIFY(error.contains("--serial-format"));
    }

    void readsListFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("values");  // -1: refused
        QTest::addColumn<QString>("error"); // part of the refusal
        QTest::newRow("both spellings") << QByteArray("# MACs\n00:1A:2B:3C:4D:5E\r\n001a2b3c4d5f\n\n") << 2 << "";
        QTest::newRow("malformed line") << QByteArray("00:1A:2B\n00:1A:2B\n00:1G:2B\n") << -1 << "line 3";
        QTest::newRow("odd digits") << QByteArray("0A1\n") << -1 << "line 1";
        QTest::newRow("width changes") << QByteArray("0102\n010203\n") << -1 << "line 2: 3 bytes";
        QTest::newRow("empty") << QByteArray("# nothing\n") << -1 << "holds no value";
    }
    void readsListFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, values);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QFile file(dir.filePath("list.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QString why;
        const auto list = loadSerialList(file.fileName(), &why);
        QCOMPARE(list ? int(list->values.size()) : -1, values);
        QVERIFY2(why.contains(error), qPrintable(why));
        if (list)
            QCOMPARE(bytesText(list->values[1]), QStringLiteral("00:1A:2B:3C:4D:5F"));
    }

    void storeAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown"); // "" where refused
        QTest::newRow("sqlite") << "sqlite:/var/lib/line.sqlite" << "sqlite:/var/lib/line.sqlite";
        QTest::newRow("postgresql, password hidden") << "postgresql://line:s3cret@db.example:5433/brindle"
                                                     << "postgresql://line@db.example:5433/brindle";
        QTest::newRow("postgresql, default port") << "postgresql://line@db/brindle" << "postgresql://line@db:5432/brindle";
        QTest::newRow("odbc, password hidden") << "odbc:Driver={PostgreSQL Unicode};Server=db;Uid=line;Pwd=s3cret;"
                                               << "odbc:Driver={PostgreSQL Unicode};Server=db;Uid=line;Pwd=***;";
        QTest::newRow("postgresql without user") << "postgresql://db/brindle" << "";
        QTest::newRow("unknown scheme") << "mysql://line:s3cret@db/x" << "";
    }
    void storeAddresses()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        QString error;
        const auto address = parseStoreAddress(url, &error);
        QCOMPARE(address ? address->shown() : QString(), shown);
        QVERIFY2(!error.contains("s3cret"), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(SerialFormatTest)
#include "tst_serial_format.moc"
