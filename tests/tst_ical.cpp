// The exchange with other calendars: every frequency exported and expanded again by libical
// falls on the days the book's rule gives; files in the shapes other programs write import to
// the lines they must give, once however often they are imported; a book comes back whole
// from an export; bad files are refused with nothing written; and the command line's answers.
// The machine's zone is New York's here, so that zoned and UTC times are really converted.
#include "book/appointment.h"
#include "book/appointmentfile.h"
#include "book/datetext.h"
#include "book/newlines.h"
#include "ical/calendarexport.h"
#include "ical/calendarimport.h"
#include "support/files.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <libical/ical.h>

#include <cstdlib>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

const QString Data = QStringLiteral(ZENTAVO_TEST_DATA "/ical/");
const QDate Today(2026, 12, 7);

QStringList LinesOf(const QString &path)
{
    QStringList lines;
    const std::optional<book::AppointmentLines> read = book::LoadAppointmentLines(path);
    for (book::AppointmentLine line : read.value_or(book::AppointmentLines()))
        lines.append(line.text());
    return lines;
}

// The dates on which libical puts the occurrences of the one event of the calendar, from its
// start up to `until`.
QList<QDate> ExpandedDates(const QByteArray &calendar, QDate until, QString *summary)
{
    icalcomponent *root = icalparser_parse_string(calendar.constData());
    icalcomponent *event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
    *summary = QString::fromUtf8(icalcomponent_get_summary(event));
    const icaltimetype start = icalcomponent_get_dtstart(event);
    QList<QDate> dates;
    icalproperty *rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    if (!rule) {
        dates.append(QDate(start.year, start.month, start.day));
    } else {
        icalrecur_iterator *it = icalrecur_iterator_new(icalproperty_get_rrule(rule), start);
        for (icaltimetype next = icalrecur_iterator_next(it); !icaltime_is_null_time(next);
             next = icalrecur_iterator_next(it)) {
            const QDate date(next.year, next.month, next.day);
            if (date > until)
                break;
            dates.append(date);
        }
        icalrecur_iterator_free(it);
    }
    icalcomponent_free(root);
    return dates;
}

} // namespace

class TestIcal : public QObject
{
    Q_OBJECT

private slots:
    void exportFallsOnTheBooksDays_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("once") << QByteArray("*Once^05/12/2026 10:30 Dentist");
        QTest::newRow("daily") << QByteArray("*Daily^31/12/2026 06:00 Run");
        QTest::newRow("weekly, a Saturday") << QByteArray("*Weekly^05/12/2026 10:30 Dentist");
        QTest::newRow("monthly on the 31st") << QByteArray("*Monthly^31/01/2026 08:00 Rent");
        QTest::newRow("quarterly on the 31st") << QByteArray("*Quarterly^31/01/2026 09:00 Q");
        QTest::newRow("quarterly across a year end") << QByteArray("*Quarterly^15/11/2026 12:00 Q");
        QTest::newRow("yearly on 29 February") << QByteArray("*Yearly^29/02/2028 07:00 Leap");
        QTest::newRow("yearly") << QByteArray("*Yearly^24/12/2026 18:00 Eve");
        QTest::newRow("8-bit text with , ; and \\")
            << QByteArray("*Weekly^07/12/2026 09:00 Caf\xE9, tea; \\ \x80 30");
        QTest::newRow("UTF-8 text") << QByteArray("*Monthly^15/12/2026 14:00 Zahnärztin Łódź 😀");
        QTest::newRow("200 characters") << "*Once^08/12/2026 11:00 " + QByteArray(200, 'x');
        QTest::newRow("no time: at midnight") << QByteArray("*Once^09/12/2026 Sometime");
    }

    // Over two years from the stored date, libical's expansion of the exported event falls
    // exactly on the dates where the book's rule puts the line; its summary is the content
    // the agenda shows.
    void exportFallsOnTheBooksDays()
    {
        QFETCH(QByteArray, line);
        const book::AppointmentLines lines(line);
        const ical::CalendarExport exported =
            ical::ExportCalendar(lines, QDateTime::currentDateTimeUtc());
        QCOMPARE(exported.events, 1);
        const book::Appointment appointment(lines.at(0));
        const QDate stored = appointment.storedDate();
        const QDate until = stored.addYears(2);
        QString summary;
        const QList<QDate> expanded = ExpandedDates(exported.calendar, until, &summary);
        QList<QDate> book;
        for (QDate date = stored; date <= until; date = date.addDays(1)) {
            if (book::FallsOnDate(lines.at(0).asLatin1(), book::MakeDayKey(date)))
                book.append(date);
        }
        QCOMPARE(expanded, book);
        QCOMPARE(summary, appointment.content().toString());
        QVERIFY(exported.calendar.contains("X-ZENTAVO-OPEN-START") ==
                (appointment.frequency() != book::Frequency::Once));
    }

    void goldenFiles_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &file : QDir(Data).entryList({u"*.ics"_s}))
            QTest::newRow(qPrintable(file)) << file.chopped(4);
    }

    // Each file gives its lines in an empty book, and a second import adds nothing.
    void goldenFiles()
    {
        QFETCH(QString, name);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"ganctl.ngb"_s);
        const ical::CalendarImport calendar =
            ical::ReadCalendarFile(Data + name + u".ics"_s, Today);
        QCOMPARE(calendar.error, QString());
        QCOMPARE(book::AddNewLines(path, {calendar.lines}).status, book::WriteStatus::Written);
        QStringList expected = QString::fromUtf8(ReadBytes(Data + name + u".lines"_s)).split(u'\n');
        expected.removeAll(QString());
        QCOMPARE(LinesOf(path), expected);
        const book::LinesAdded again = book::AddNewLines(path, {calendar.lines});
        QCOMPARE(again.added.size(), 0);
        QCOMPARE(again.known, expected.size());
    }

    // What the files leave out and turn into other forms is said, one event a line.
    void reportSaysWhatBecameOfEachEvent()
    {
        const ical::CalendarImport odd =
            ical::ReadCalendarFile(Data + u"todo-and-odd.ics"_s, Today);
        QCOMPARE(odd.leftOut,
                 (QStringList{u"\"Buy milk\": a to-do, not an event"_s,
                              u"\"Notes\": a journal entry, not an event"_s,
                              u"\"Called off\": cancelled"_s, u"\"Sometime\": no start"_s}));
        const ical::CalendarImport series =
            ical::ReadCalendarFile(Data + u"folded-series.ics"_s, Today);
        QCOMPARE(series.notes,
                 (QStringList{u"\"Book club\": a series the book cannot repeat, as 10 single "
                              u"appointments up to 01/12/2027"_s,
                              u"\"Piano\": a series the book cannot repeat, as 3 single "
                              u"appointments up to 29/12/2026"_s}));
        QCOMPARE(
            ical::ReadCalendarFile(Data + u"all-day.ics"_s, Today).notes,
            (QStringList{u"\"Holidays\": all day, as 3 appointments at 00:00"_s,
                         u"\"Anna's birthday\": all day, as a yearly appointment at 00:00"_s}));
    }

    // Export, then import into an empty book: the same lines, a "^" in the content and a line
    // without a time too; 8-bit ones come back as UTF-8. An event changed elsewhere since
    // comes back as it is now.
    void roundTrip()
    {
        QByteArray book;
        for (const QByteArray &line :
             {QByteArray("*Weekly^05/12/2026 10:30 Dentist, ; \\ a^b"),
              QByteArray("*Once^09/12/2026 Sometime, 100% sure"),
              QByteArray("*Once^10/12/2026 10:00 a\0NUL and a\x01"
                         "control",
                         42),
              QByteArray("*Once^07/12/2026 09:00 Caf\xE9"),
              QByteArray("*Monthly^31/01/2026 08:00 Rent"),
              QByteArray("*Quarterly^15/11/2026 12:00 Q"),
              QByteArray("*Yearly^29/02/2028 07:00 Leap"),
              QByteArray("*Daily^01/01/2026 06:00 Run"), QByteArray("*Daily^01/01/2026 06:00 Run"),
              QByteArray("*Once^08/12/2026 23:59 ünïcödé 😀")})
            book += line + "\r\n";
        book += "no appointment\r\n*Sometimes^07/12/2026 10:00 x\r\n";
        const ical::CalendarExport exported =
            ical::ExportCalendar(book::AppointmentLines(book), QDateTime::currentDateTimeUtc());
        QCOMPARE(exported.leftOut, 2);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"ganctl.ngb"_s);
        const ical::CalendarImport calendar = ical::ReadCalendar(exported.calendar, Today);
        QCOMPARE(book::AddNewLines(path, {calendar.lines}).added.size(), 10);
        QStringList expected;
        for (book::AppointmentLine line : book::AppointmentLines(book))
            expected.append(line.text());
        QCOMPARE(LinesOf(path), expected.first(10));
        QByteArray edited = exported.calendar;
        edited.replace("SUMMARY:Rent", "SUMMARY:Rent and bills");
        QCOMPARE(ical::ReadCalendar(edited, Today).lines.at(4),
                 QByteArray("*Monthly^31/01/2026 08:00 Rent and bills"));
        // Another export, at another time, gives each event the same UID, and equal lines
        // UIDs of their own.
        const auto uids = [](const QByteArray &calendar) {
            QList<QByteArray> found;
            for (const QByteArray &line : calendar.split('\n')) {
                if (line.startsWith("UID:"))
                    found.append(line.trimmed());
            }
            return found;
        };
        const QList<QByteArray> later =
            uids(ical::ExportCalendar(book::AppointmentLines(book), QDateTime(Today.addDays(9), {}))
                     .calendar);
        QCOMPARE(uids(exported.calendar), later);
        QCOMPARE(QSet<QByteArray>(later.cbegin(), later.cend()).size(), 10);
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QByteArray whole = ReadBytes(Data + u"zoned-google.ics"_s);
        QTest::newRow("plain text")
            << QByteArray("Dentist on Monday\n") << u"it is not an iCalendar file"_s;
        QTest::newRow("a contact card") << QByteArray("BEGIN:VCARD\r\nFN:Ann\r\nEND:VCARD\r\n")
                                        << u"it is not an iCalendar file"_s;
        QTest::newRow("cut short") << whole.first(whole.size() / 2) << u"it is cut short"_s;
        QByteArray garbage(4096, '\0');
        for (qsizetype i = 0; i < garbage.size(); ++i)
            garbage[i] = char(i * 7919 % 251);
        QTest::newRow("binary garbage") << garbage << u"it is not an iCalendar file"_s;
        QTest::newRow("a NUL inside")
            << QByteArray(whole).insert(40, '\0') << u"it is not an iCalendar file"_s;
        QTest::newRow("empty") << QByteArray() << u"it is not an iCalendar file"_s;
    }

    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const ical::CalendarImport calendar = ical::ReadCalendar(bytes, Today);
        QCOMPARE(calendar.error, error);
        QVERIFY(calendar.lines.isEmpty());
    }

    // Files made to keep an import turning or to fill the memory end soon, with what they give.
    void hostileFiles_data()
    {
        QTest::addColumn<QByteArray>("events");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("said");
        QTest::newRow("a zone that changes every minute")
            << QByteArray(
                   "BEGIN:VTIMEZONE\r\nTZID:Odd\r\nBEGIN:STANDARD\r\nDTSTART:16010101T000000\r\n"
                   "RRULE:FREQ=MINUTELY\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0000\r\n"
                   "END:STANDARD\r\nEND:VTIMEZONE\r\nBEGIN:VEVENT\r\nUID:a\r\n"
                   "DTSTART;TZID=Odd:20261210T100000\r\nSUMMARY:Odd\r\nEND:VEVENT\r\n")
            << 1 << QString();
        QTest::newRow("every second of a day that never comes")
            << QByteArray(
                   "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20261210T100000\r\n"
                   "RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\nSUMMARY:Never\r\nEND:VEVENT\r\n")
            << 0 << u"\"Never\": it repeats more often than daily"_s;
        QByteArray rdates = "BEGIN:VEVENT\r\nUID:c\r\nDTSTART:20261210T100000\r\nSUMMARY:Many\r\n";
        for (int i = 0; i < 80000; ++i)
            rdates +=
                "RDATE:" + QDate(2026, 12, 10).addDays(i % 300).toString(u"yyyyMMdd"_s).toLatin1() +
                "T" + QByteArray::number(100000 + i % 9000).rightJustified(6, '0') + "\r\n";
        QTest::newRow("80,000 RDATEs")
            << rdates + "END:VEVENT\r\n"
            << 0 << u"\"Many\": a series of more than 1,000 appointments"_s;
        QByteArray daily;
        for (int i = 0; i < 300; ++i)
            daily += "BEGIN:VEVENT\r\nUID:d" + QByteArray::number(i) +
                     "\r\nDTSTART:20251201T080000\r\nRRULE:FREQ=DAILY;UNTIL=20271201T000000Z\r\n"
                     "SUMMARY:Daily\r\nEND:VEVENT\r\n";
        QTest::newRow("300 series of 730 days")
            << daily << 0 << u"it would give more than 200,000 appointments"_s;
        QTest::newRow("a folded END inside a summary")
            << QByteArray(
                   "BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20261210T100000\r\nSUMMARY:Until the\r\n"
                   " END:VEVENT comes\r\nEND:VEVENT\r\n")
            << 1 << QString();
    }

    void hostileFiles()
    {
        QFETCH(QByteArray, events);
        QFETCH(int, lines);
        QFETCH(QString, said);
        const ical::CalendarImport calendar =
            ical::ReadCalendar("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + events +
                                   "END:VCALENDAR\r\n",
                               Today);
        QCOMPARE(calendar.lines.size(), lines);
        const QStringList reported =
            QStringList{calendar.error} + calendar.notes + calendar.leftOut;
        QVERIFY2(said.isEmpty() ? calendar.error.isEmpty() : reported.contains(said),
                 qPrintable(reported.join(u" | "_s)));
    }

    void aHundredMegabyteFileIsRefusedUnread()
    {
        QTemporaryDir folder;
        QFile big(folder.filePath(u"big.ics"_s));
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(100 * 1024 * 1024));
        big.close();
        QCOMPARE(ical::ReadCalendarFile(big.fileName(), Today).error, u"it is larger than 64 MB"_s);
    }

    // The program itself, with its book beside it: exit status and what it says.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("a wrong option")
            << QStringList{u"--bogus"_s} << 2 << u"Unknown option 'bogus'"_s;
        QTest::newRow("both ways at once")
            << QStringList{u"--import"_s, u"--export"_s, u"-"_s} << 2 << u"not both"_s;
        QTest::newRow("a missing file")
            << QStringList{u"--import"_s, u"missing.ics"_s} << 1
            << u"missing.ics: No such file or directory; nothing was imported"_s;
        QTest::newRow("garbage")
            << QStringList{u"--import"_s, u"garbage.ics"_s} << 1
            << u"garbage.ics: it is not an iCalendar file; nothing was imported"_s;
        QTest::newRow("an import") << QStringList{u"--import"_s, Data + u"all-day.ics"_s} << 0
                                   << u"4 appointments added, 0 already in the book, 0 left out"_s;
        QTest::newRow("an export")
            << QStringList{u"--export"_s, u"-"_s} << 0
            << u"exported 1 appointment; left out 1 line that falls on no date"_s;
        QTest::newRow("a password for no sync")
            << QStringList{u"--password-stdin"_s} << 2
            << u"--password-stdin goes with --sync-with or --sync"_s;
        QTest::newRow("an address with a port out of range")
            << QStringList{u"--sync-with"_s, u"http://localhost:99999/"_s} << 2
            << u"http://localhost:99999/ is no http or https address (Invalid port"_s;
        QTest::newRow("a password in the address")
            << QStringList{u"--sync-with"_s, u"https://bob:secret@192.0.2.1/"_s} << 1
            << u"give the user name and the password apart from the address"_s;
        QTest::newRow("a sync given files")
            << QStringList{u"--sync"_s, Data + u"all-day.ics"_s} << 2 << u"take no files"_s;
        QTest::newRow("the version") << QStringList{u"--version"_s} << 0 << u"zentavo 0.1.0"_s;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, said);
        QTemporaryDir folder;
        const QString program = folder.filePath(u"zentavo"_s);
        QVERIFY(QFile::copy(QStringLiteral(ZENTAVO_PROGRAM), program));
        QVERIFY(WriteBytes(folder.filePath(u"ganctl.ngb"_s),
                           "*Once^07/12/2026 10:00 A\r\nno date\r\n"));
        QVERIFY(WriteBytes(folder.filePath(u"garbage.ics"_s), "\x89PNG\r\n\x1a\n"));
        QProcess run;
        run.setWorkingDirectory(folder.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"DISPLAY"_s); // no window is needed
        environment.remove(u"LD_PRELOAD"_s);
        run.setProcessEnvironment(environment);
        run.start(program, arguments);
        QVERIFY(run.waitForFinished(20000));
        const QString output =
            QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());
        QVERIFY2(output.contains(said), qPrintable(output));
        QCOMPARE(run.exitCode(), status);
        if (arguments.contains(u"--export"_s) && status == 0)
            QVERIFY(output.startsWith(u"BEGIN:VCALENDAR\r\n"_s));
        if (status != 0) // nothing written
            QCOMPARE(ReadBytes(folder.filePath(u"ganctl.ngb"_s)),
                     QByteArray("*Once^07/12/2026 10:00 A\r\nno date\r\n"));
    }
};

int main(int argc, char **argv)
{
    // Before Qt and libical read the zone: New York's, never this machine's own setting.
    qputenv("TZ", "America/New_York");
    tzset();
    QCoreApplication app(argc, argv);
    TestIcal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ical.moc"
