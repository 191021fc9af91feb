#pragma once

#include "picturehtml.h"
#include "picturejob.h"
#include "picturenames.h"

#include <QObject>
#include <QStringList>

#include <memory>

class VokRecord;

// One import run of the picture-import window, headless: checks, names planned in list order,
// the pictures converted by a PictureJob, and, in list order as they come in, the page HTML or
// one new sub-page per picture (rows through the page store) and the vok record. A picture
// that fails gets no HTML, page or mark; the others go on, and failures() lists every one; one
// that went in only as far as it could be read is listed by damaged().
struct ImportRequest
{
    enum Mode { ThisPage, SubPages };
    QStringList sources; // full paths, in list order
    Mode mode = ThisPage;
    QString nodeKey; // "@" + ID of the page the window was opened for; "@00" or "" for none
    ImportNaming naming;
    QString sizeText = QStringLiteral("580"); // the size box as typed
    bool shadow = false;
    QString background = QStringLiteral("FFFFFF");
    PictureHtmlStyle style; // vokFolder is filled from exportFolder
    QString exportFolder; // ends with "/"
    int threads = 0; // 0: one worker per core
};

class FileBatch;

class PictureImport : public QObject
{
    Q_OBJECT
public:
    // Why a run did not start; the number is the message that says it (0: started or nothing to do).
    // ProjectView: the project is a view in this window (readOnlyRefusalText says who holds it).
    enum Refusal { Started = 0, Nothing = -1, TooMany = 29, BadSize = 30, TooDeep = 19, NoExportFolder = -2, ProjectView = -3 };
    static constexpr int kMaxPictures = 99;

    explicit PictureImport(const ImportRequest &request, QObject *parent = nullptr);
    ~PictureImport() override;

    // Checks and plans, then starts the conversion; returns at once. Not Started: nothing done.
    Refusal start();
    void cancel();
    bool isRunning() const;

    // After finished(): the HTML for the page (ThisPage), the sub-page IDs made, the failures
    // (one line each, naming the picture and why).
    QString pageHtml() const { return m_pageHtml; }
    QStringList madePages() const { return m_madePages; }
    QStringList failures() const { return m_failures; }
    // How many pictures were chosen, how many went in, and every one that did not: the
    // failures, then those a cancel or the end of the free page numbers left out.
    int total() const { return int(m_request.sources.size()); }
    int insertedCount() const { return m_inserted; }
    QStringList notInserted() const { return m_failures + m_leftOut; }
    // The pictures that went in as far as they could be read (their files cut short or
    // damaged), one sentence each, naming the file.
    QStringList damaged() const { return m_damaged; }
    // True when the run stopped early because the parent has no free child numbers left.
    bool childNumbersRanOut() const { return m_full; }
    const QList<PicturePlan> &plans() const { return m_plans; }

    // The marked entry text of a finished picture: target + "   --   Bild auf Seite eingefügt!"
    // (in the interface language).
    static QString markedEntry(const QString &target, ImportRequest::Mode mode);

signals:
    void progress(int done, int total);
    // One picture finished, in list order; ok pictures carry the marked entry text.
    void entryDone(int index, bool ok, const QString &text);
    void finished(bool cancelled);

private:
    void apply(int index, const PictureResult &result);
    void end(bool cancelled);

    ImportRequest m_request;
    std::unique_ptr<VokRecord> m_record;
    std::shared_ptr<FileBatch> m_folders; // the export folder as opened: every write goes through it
    std::unique_ptr<PictureJob> m_job;
    std::unique_ptr<PagePictureHtml> m_html;
    QList<PicturePlan> m_plans;
    QStringList m_planPages; // SubPages: the page each plan goes on (its names' prefix)
    QString m_pageHtml;
    QStringList m_madePages;
    QStringList m_failures;
    QStringList m_leftOut;
    QStringList m_damaged;
    int m_inserted = 0;
    bool m_full = false;
};
