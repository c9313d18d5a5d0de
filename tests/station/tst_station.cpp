// The station's pieces: a chip's number in its field (each format at both ends of its range),
// list files, store addresses, and the record writer (whole lines from several threads and
// programs at once, and the checksum it records).
#include "file_lock.h"
#include "job_record.h"
#include "serial_format.h"
#include "store_address.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <thread>

using namespace brindle;
using namespace brindle::station;

class TestStation : public QObject {
    Q_OBJECT
private slots:
    void encodes_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("bytes"); // "" where the number does not fit
        QTest::newRow("le:1 highest") << "le:1" << qint64(255) << "FF";
        QTest::newRow("le:1 past") << "le:1" << qint64(256) << "";
        QTest::newRow("le:2 order") << "le:2" << qint64(0x1234) << "3412";
        QTest::newRow("be:3 order") << "be:3" << qint64(0x123456) << "123456";
        QTest::newRow("le:8 highest") << "le:8" << std::numeric_limits<qint64>::max() << "FFFFFFFFFFFFFF7F";
        QTest::newRow("bcd:2 highest") << "bcd:2" << qint64(9999) << "9999";
        QTest::newRow("bcd:2 past") << "bcd:2" << qint64(10000) << "";
        QTest::newRow("bcd:3 digits") << "bcd:3" << qint64(123) << "000123";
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

    // The CRC is of the bytes the board takes from the cells, over exactly the range given.
    void gridCrcReadsCellsAsBytes()
    {
        image::CodeBuffer buffer;
        for (int a = 0; a < 9; ++a)
            buffer[a] = std::uint8_t('1' + a);
        image::HexGrid grid;
        grid.redraw(buffer);
        QCOMPARE(station::JobRecord::gridCrc32(grid, 9), 0xCBF43926u); // the standard check value
        grid.setText(1, 10, "FF"); // address 9: outside the range
        QCOMPARE(station::JobRecord::gridCrc32(grid, 9), 0xCBF43926u);
        grid.setText(1, 1, "3"); // a half-filled cell is not the byte 03 nor 31
        QVERIFY(station::JobRecord::gridCrc32(grid, 9) != 0xCBF43926u);
    }

    // Four threads append at once, two through one record and two through records of their
    // own, as other programs do: every line arrives whole and parses, none is lost.
    void concurrentAppendsStayWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("record.log");
        std::vector<std::unique_ptr<station::JobRecord>> records;
        for (int r = 0; r < 3; ++r) {
            records.push_back(std::make_unique<station::JobRecord>(path, "brindle-test", "9.9"));
            QVERIFY(!records.back()->open());
        }
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&record = *records[std::size_t(std::max(t - 1, 0))], t] {
                station::RecordEntry entry;
                entry.port = "/dev/board" + std::to_string(t);
                entry.file.path = QString(300, QChar('a' + t)); // long lines, so a torn write would show
                for (int i = 0; i < 200; ++i)
                    if (record.append(entry))
                        return;
            });
        for (std::thread& thread : threads)
            thread.join();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 4 * 200 + 1);
        QVERIFY(lines.last().isEmpty());
        for (const QByteArray& line : lines.mid(0, 800)) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            const QString port = o["port"].toString();
            QVERIFY2(port.startsWith("/dev/board"), line.constData());
            QCOMPARE(o["file"].toString(), QString(300, QChar('a' + port.right(1).toInt())));
        }
    }

    // Each line is added under the record's lock: while another program holds it, the line
    // waits for it rather than landing between that program's length and its cut-back.
    void appendWaitsForTheLock()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("record.log");
        station::JobRecord record(path, "brindle-test", "9.9");
        QVERIFY(!record.open());
        QFile holder(path);
        QVERIFY(holder.open(QIODevice::ReadWrite));
        QVERIFY(platform::lockFile(holder.handle(), false));
        std::atomic<bool> appended{false};
        std::thread writer([&] {
            station::RecordEntry entry;
            entry.step = link::Operation::Identify;
            (void)record.append(entry);
            appended = true;
        });
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < 200 && !appended) // watched for 200 ms: nothing may be added
            QThread::msleep(5);
        const bool early = appended;
        platform::unlockFile(holder.handle());
        QVERIFY2(!early, "the line was added while another held the record's lock");
        QTRY_VERIFY2_WITH_TIMEOUT(appended, "waited 5 s for the line once the lock was let go", 5000);
        writer.join();
        QVERIFY(QFileInfo(path).size() > 0);
    }

    // A line never starts on the tail of one torn before (by a program killed mid-line, or a
    // version that left the tail); it says when (in UTC, whatever the zone) and where.
    void lineAfterATornOneStartsAfresh()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("record.log");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{\"time\":") == 8);
        file.close();
        station::JobRecord record(path, "brindle-test", "9.9");
        QVERIFY(!record.open());
        const std::optional<QString> failure = record.append({});
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray line = file.readAll().mid(8);
        QVERIFY2(line.startsWith("\n{") && line.endsWith("}\n"), line.constData());
        const QJsonObject o = QJsonDocument::fromJson(line.trimmed()).object();
        QCOMPARE(o["program"].toString(), QString("brindle-test"));
        QVERIFY(!o["host"].toString().isEmpty());
        const QDateTime time = QDateTime::fromString(o["time"].toString(), Qt::ISODateWithMs);
        QVERIFY2(time.timeSpec() == Qt::UTC && std::abs(time.secsTo(QDateTime::currentDateTimeUtc())) < 600, line.constData());
    }
};

QTEST_GUILESS_MAIN(TestStation)
#include "tst_station.moc"
