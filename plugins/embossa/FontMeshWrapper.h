#pragma once
// Stand-in for the host's font wrapper: one relief model of the scene made
// from text. Glyph outlines come from the font file through QRawFont; the
// text mesh, its placement on a target and its rotation are facetweave's
// FontMesh.

#include "facetweave/FontMesh.h"
#include "hubcore/ModelN.h"

#include <QObject>
#include <QPointer>
#include <QRawFont>
#include <QString>
#include <QVector3D>

namespace halverin_kernel {

class ModelGroup;

// The relief's settings as the tool panel edits them.
struct FontConfig {
    int index = 0; // -1: the relief has no distance from its target
    QString text;
    QString font; // a font file path, or a base name of the font catalogue
    int fontSize = 1;
    int wordSpace = 50;
    int lineSpace = 50;
    float height = 50.0f;
    float distance = 0.0f;
    int embossType = 0;
    bool bold = false;
    bool italic = false;
};

class FontMeshWrapper : public QObject {
    Q_OBJECT
public:
    explicit FontMeshWrapper(QObject* parent = nullptr);
    ~FontMeshWrapper() override;

    // Makes the relief model in `group`, or in a new group when null.
    void createModel(ModelGroup* group);
    bool valid() const { return !m_model.isNull(); }
    ModelN* model() const { return m_model.data(); }
    ModelGroup* group() const;
    FontConfig* config() { return &m_config; }
    // Brings the configuration in line with the text mesh.
    void syncFontMesh();

    // Rebuilds the glyphs from the configuration's text, font and spacing.
    void updateOutline();
    void setHeight(float height);
    void setDistance(float distance);
    // Gives the model the placed text mesh; false without a model.
    bool updateModel(bool changed);

    void setEmbossTarget(ModelN* target);
    // Places the text at `point` on face `face` of the target.
    void emboss(int face, const QVector3D& point);
    bool hasEmbossed() const { return m_embossed; }
    int lastTargetId() const { return m_embossed ? m_lastTarget : -1; }
    int lastFaceId() const { return m_embossed ? m_lastFace : -1; }
    QVector3D lastCross() const { return m_embossed ? m_lastCross : QVector3D(); }
    int lastEmbossType() const { return m_embossed ? m_lastType : -1; }
    // The host keeps the relief's scale and its target in step with the
    // model after a drag; the stand-in only logs the calls.
    void syncScale();
    void syncTarget();
    // Flat (false) or wrapped round the target (true); placed again at once.
    void setEmbossType(bool wrap);
    // Back to the unplaced text.
    void initEmboss();
    void updateInitModel();

    QVector3D faceTo() const;
    float angle() const { return m_text.angle(); }
    void rotate(float angle);

    // The font named by a file path, a base name of the font catalogue or a
    // system family, read at the size the outlines are taken at.
    static QRawFont loadFont(const QString& font);
    // The glyph outlines of `config`'s text in `font`, one group of closed
    // contours per glyph, in millimetres with y up; empty when the font is
    // not valid.
    static facetweave::OutlineGroups outlines(const QRawFont& font, const FontConfig& config);

private:
    const trimesh::TriMesh* targetMesh() const;
    // The configuration's font, read again only when it changes.
    const QRawFont& currentFont();

    FontConfig m_config;
    QRawFont m_font;
    QString m_fontName;
    facetweave::FontMesh m_text;
    QPointer<ModelN> m_model;
    QPointer<ModelN> m_target;
    bool m_embossed = false;
    int m_lastTarget = -1;
    int m_lastFace = -1;
    QVector3D m_lastCross;
    int m_lastType = -1;
};

} // namespace halverin_kernel
