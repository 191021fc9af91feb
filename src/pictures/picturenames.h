#pragma once

#include <QHash>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>

class VokRecord;

// How the import names and makes the pictures it brings into the export folder's "vok".
struct ImportNaming
{
    enum Existing { Rename, Keep, Overwrite };
    bool convert = true; // reduce and re-encode as JPEG; false: plain copy
    Existing existing = Rename; // Rename puts the page prefix before converted and copied names
    int maxSize = 580; // longest side of a converted picture, > 0
    int compressionFactor = 35;
};

// The page prefix of a prefix source: "@0102" and "0102" give "0102_", ";" (the home page or
// no page) gives "i_".
QString picturePrefix(const QString &prefixSource);
// prefix + base + "_" + max + ".jpg", made safe: "0102_urlaub_1_580.jpg".
QString reducedPictureName(const QString &prefix, const QString &baseName, int maxSize);
// base + ".jpg", made safe: "urlaub_1.jpg".
QString unreducedPictureName(const QString &baseName);
// prefix + the safe file name: "0102_mein_bild.png".
QString copiedPictureName(const QString &prefix, const QString &fileName);

// The name a picture derived from the file sourceFileName (a thumbnail, a shadowed copy) takes
// in folder: the first of candidate(1), candidate(2), … that no file has, or whose file carries
// the program's mark of having been made from that source (Imaging::madeFrom). So a derived
// picture replaces only its own earlier self, never a file of the user's.
QString derivedPictureName(const QString &folder, const QString &sourceFileName,
                           const std::function<QString(int)> &candidate);

// A "positive whole number" size text ("580", " 580 "); 0 for anything else ("", "0", "5x", "1e3").
int parsePictureSize(const QString &text);

// One picture of an import, planned before anything is converted.
struct PicturePlan
{
    enum Action {
        Convert, // load, reduce when larger than maxSize, save as JPEG under target
        Copy, // copy the file under target
        Keep, // an earlier conversion of the same source stays ("Dateinamen beibehalten")
        AsIs, // the source lies in vok already: used as it stands
        Repeat, // the same source earlier in the list: its result is used
        Failed, // nothing can be done (error says why)
    };
    Action action = Failed;
    QString source; // full path as listed
    QString canonicalSource;
    QString baseName; // the source's base name, case kept
    QString target; // file name in vok
    QSize size; // upright size (Convert)
    bool reduce = false; // Convert: larger than maxSize
    int repeatOf = -1; // Repeat: index of the first plan of that source
    QString error; // Failed
};

// Plans the pictures of one import in list order. A name in vok is taken when no file has it,
// or when the vok record says the file there is this source's own conversion (for a copy: its
// own plain copy); otherwise the next free name is taken ("bild_2.jpg"), so two sources never
// share a name and neither an export's copy nor a foreign file is overwritten.
class PicturePlanner
{
public:
    // vokFolder ends with "/"; record is the vok folder's record (not owned, outlives this).
    PicturePlanner(const QString &vokFolder, const VokRecord &record, const ImportNaming &naming);

    PicturePlan plan(const QString &sourcePath, const QString &prefixSource);
    const QList<PicturePlan> &plans() const { return m_plans; }

private:
    bool claim(PicturePlan &p, const QString &wanted);

    QString m_vok;
    QString m_vokCanonical;
    const VokRecord &m_record;
    ImportNaming m_naming;
    QList<PicturePlan> m_plans;
    QHash<QString, QString> m_claims; // name -> canonical source, this run
    QHash<QString, int> m_bySource; // canonical source -> first plan
};
