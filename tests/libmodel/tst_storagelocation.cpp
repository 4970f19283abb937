// Database locations: file paths and libpq URIs read, refused with a reason,
// written back and turned into outbox folders.

#include <storagelocation.h>

#include <QTest>

using LibModel::StorageLocation;

class TestStorageLocation : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parts"); // host|port|user|database|options, or "!" + error part
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("outbox");

        const auto row = [](const char *name, const char *text, const char *parts,
                            const char *written = "", const char *outbox = "") {
            QTest::newRow(name) << text << parts << written << outbox;
        };
        row("file", "/data/storage.sqlite", "file", "/data/storage.sqlite",
            "/data/storage.sqlite.pending");
        row("server", "postgresql://kavro@club.example:6543/tir?sslmode=require",
            "club.example|6543|kavro|tir|sslmode=require",
            "postgresql://kavro@club.example:6543/tir?sslmode=require",
            "/d/pending-club.example-tir");
        row("default socket", "postgres:///tir", "|-1||tir|", "postgresql:///tir",
            "/d/pending-localhost-tir");
        row("socket folder", "postgresql:///tir%20club?host=/run/pg%20x&port=5433",
            "/run/pg x|5433||tir club|", "postgresql:///tir%20club?host=/run/pg%20x&port=5433",
            "/d/pending-_run_pg_x-tir_club");
        row("IPv6", "postgresql://[::1]/tir", "::1|-1||tir|", "postgresql://[::1]/tir",
            "/d/pending-__1-tir");
        row("no database", "postgresql://host/", "!no database name");
        row("bad port", "postgresql://host:99999/tir", "!malformed");
        row("password", "postgresql://u:secret@host/tir", "!password");
        row("password parameter", "postgresql://host/tir?password=x", "!password");
        row("option that runs into the next", "postgresql://host/tir?sslmode=require%20host=evil",
            "!parameter sslmode");
        row("other scheme", "mysql://host/tir", "!not a database address");
        row("empty", "", "!no database");
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, parts);
        QFETCH(QString, written);
        QFETCH(QString, outbox);
        const StorageLocation location = StorageLocation::parse(text);
        if (parts.startsWith(QLatin1Char('!'))) {
            QVERIFY(!location.isValid());
            QVERIFY2(location.error().contains(parts.mid(1)), qPrintable(location.error()));
            return;
        }
        QVERIFY2(location.isValid(), qPrintable(location.error()));
        if (parts == QLatin1String("file")) {
            QVERIFY(!location.isServer());
            QCOMPARE(location.filePath(), text);
        } else {
            QVERIFY(location.isServer());
            QCOMPARE(QStringList({location.host(), QString::number(location.port()),
                                  location.user(), location.databaseName(),
                                  location.options().join(QLatin1Char(','))})
                             .join(QLatin1Char('|')),
                     parts);
        }
        QCOMPARE(location.text(), written);
        QCOMPARE(StorageLocation::parse(location.text()), location);
        QCOMPARE(location.outboxFolder(QStringLiteral("/d")), outbox);
    }
};

QTEST_GUILESS_MAIN(TestStorageLocation)
#include "tst_storagelocation.moc"
