// The host's font wrapper over facetweave's text mesh.
#include "embossa/FontMeshWrapper.h"

#include "embossa/FontCatalogue.h"
#include "hubcore/CallLog.h"
#include "hubcore/ModelGroup.h"
#include "hubcore/ModelN.h"
#include "hubcore/Scene.h"

#include <QFileInfo>
#include <QFont>
#include <QPainterPath>

#include <algorithm>

namespace halverin_kernel {

namespace {
// Glyphs are read at this size and scaled down, so that curves are split
// finely whatever the text size.
constexpr qreal outlinePixels = 100.0;
// Sideways shift per unit of height: a point 10 above the base line moves 2 to the right.
constexpr float italicSlant = 0.2f;

// One above the highest id of the groups and models, so 1 for an empty scene. The id is not
// reserved: two calls with nothing added in between give the same number.
qint64 unusedObjectId() {
    qint64 id = 0;
    for (ModelGroup* group : modelGroups()) {
        id = std::max(id, group->getObjectId());
        for (ModelN* model : group->models())
            id = std::max(id, model->getObjectId());
    }
    return id + 1;
}
} // namespace

FontMeshWrapper::FontMeshWrapper(QObject* parent) : QObject(parent) {
    m_config.text = QStringLiteral("TEXT");
    m_config.font = QStringLiteral("DejaVu Sans");
    m_config.fontSize = 10;
    m_config.height = 2.0f;
}

// Clears the model's pointer back to this wrapper. When the model dies first and deletes the
// wrapper as its child, the QPointer is already null, so the half-destroyed model is not touched.
FontMeshWrapper::~FontMeshWrapper() {
    if (m_model)
        m_model->setFontMesh(nullptr);
}

// A file path wins over a catalogue name, and that over a system family. For an unknown family Qt
// picks a substitute, so a valid font does not prove that the name was found.
QRawFont FontMeshWrapper::loadFont(const QString& font) {
    if (QFileInfo(font).isFile())
        return QRawFont(font, outlinePixels);
    const ReliefFonts::FontTable& shipped = ReliefFonts::fontFiles();
    if (auto it = shipped.constFind(font); it != shipped.cend())
        return QRawFont(it.value(), outlinePixels);
    QFont family(font);
    // A pixel size, not a point size, keeps system fonts at the same scale as those read from
    // files.
    family.setPixelSize(int(outlinePixels));
    return QRawFont::fromFont(family);
}

const QRawFont& FontMeshWrapper::currentFont() {
    // A font that failed to load is tried again on each call, even under an unchanged name.
    if (m_fontName != m_config.font || !m_font.isValid()) {
        m_font = loadFont(m_config.font);
        m_fontName = m_config.font;
    }
    return m_font;
}

// Lays the text out in font pixels, y down, and converts each point to millimetres at the end.
// With font size 10 the scale is 0.1, so a point 50 pixels above the base line ends at y = 5.
facetweave::OutlineGroups FontMeshWrapper::outlines(const QRawFont& font,
                                                    const FontConfig& config) {
    facetweave::OutlineGroups groups;
    if (!font.isValid() || config.fontSize <= 0)
        return groups;
    const float scale = float(config.fontSize / outlinePixels);
    const float slant = config.italic ? italicSlant : 0.0f;
    // 50 is the font's own spacing; each step adds or takes 1% of the size.
    const qreal letterGap = (config.wordSpace - 50) * 0.01 * outlinePixels;
    // A line space of 50 gives the font's ascent plus descent, 100 twice that.
    const qreal lineStep = (font.ascent() + font.descent()) * (config.lineSpace / 50.0);
    qreal lineY = 0.0;
    for (const QString& line : config.text.split(QLatin1Char('\n'))) {
        const QVector<quint32> glyphs = font.glyphIndexesForString(line);
        const QVector<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
        qreal penX = 0.0;
        for (int g = 0; g < glyphs.size(); ++g) {
            std::vector<std::vector<trimesh::vec2>> contours;
            const QPainterPath path = font.pathForGlyph(glyphs[g]);
            for (const QPolygonF& polygon : path.toSubpathPolygons()) {
                std::vector<trimesh::vec2> contour;
                contour.reserve(std::size_t(polygon.size()));
                for (const QPointF& p : polygon) {
                    // Font paths have y down; the text mesh wants y up.
                    const float y = float(-(p.y() + lineY));
                    // The slant uses y with the line offset in it, so the text shears as one block
                    // and lower lines move to the left.
                    const trimesh::vec2 point(float(p.x() + penX) * scale + slant * y * scale,
                                              y * scale);
                    if (contour.empty() || contour.back() != point)
                        contour.push_back(point);
                }
                // The subpath polygons repeat their first point at the end; contours here are
                // closed implicitly, so the repeat is dropped.
                if (contour.size() > 1 && contour.front() == contour.back())
                    contour.pop_back();
                if (contour.size() >= 3)
                    contours.push_back(std::move(contour));
            }
            // A glyph without contours, such as a space, gets no group but still moves the pen, so
            // a group's index need not be its character's index.
            if (!contours.empty())
                groups.push_back(std::move(contours));
            penX += advances[g].x() + letterGap;
        }
        lineY += lineStep;
    }
    return groups;
}

// Builds the text mesh from the configuration and adds it to the scene as a model. The wrapper and
// the model then point at each other, and the destructor undoes the model's side.
void FontMeshWrapper::createModel(ModelGroup* group) {
    if (group == nullptr)
        group = addModelGroup(unusedObjectId());
    m_text.config()->height = m_config.height;
    m_text.CreateFontMesh(outlines(currentFont(), m_config), trimesh::vec3(0, 0, -1),
                          trimesh::vec3(0, -1, 0), true, true);
    m_model = addModelN(group, unusedObjectId(), QStringLiteral("Relief"),
                        std::shared_ptr<trimesh::TriMesh>(m_text.getFontMesh()));
    m_model->setFontMesh(this);
    // The relief's model owns its wrapper, so the two go together.
    setParent(m_model.data());
}

ModelGroup* FontMeshWrapper::group() const {
    return m_model ? m_model->getModelGroup() : nullptr;
}

// Copies from the text mesh to the configuration, the opposite way to setHeight() and
// setDistance().
void FontMeshWrapper::syncFontMesh() {
    m_config.height = m_text.height();
    m_config.distance = m_text.depth();
}

const trimesh::TriMesh* FontMeshWrapper::targetMesh() const {
    return m_target ? m_target->globalMesh(false).get() : nullptr;
}

// Changes the text mesh alone; the scene's model gets the result through updateModel().
void FontMeshWrapper::updateOutline() {
    m_text.updateFontPoly(targetMesh(), outlines(currentFont(), m_config));
}

void FontMeshWrapper::setHeight(float height) {
    m_text.updateFontHeight(height);
    m_config.height = height;
}

void FontMeshWrapper::setDistance(float distance) {
    m_text.updateFontDepth(distance);
    m_config.distance = distance;
    // A placed relief is placed again on the same face and point, so that the new distance takes
    // effect.
    if (m_embossed)
        emboss(m_lastFace, m_lastCross);
}

bool FontMeshWrapper::updateModel(bool) {
    if (!m_model)
        return false;
    m_model->setMesh(std::shared_ptr<trimesh::TriMesh>(m_text.getFontMesh()));
    return true;
}

// Just remembers the target; the relief moves at the next emboss().
void FontMeshWrapper::setEmbossTarget(ModelN* target) {
    m_target = target;
}

void FontMeshWrapper::emboss(int face, const QVector3D& point) {
    const trimesh::TriMesh* target = targetMesh();
    if (target == nullptr)
        return;
    // FontTransform() returns true when the text could not be placed. The record of the last
    // placement is then left as it was.
    const bool notPlaced = m_text.FontTransform(
        target, face, trimesh::vec3(point.x(), point.y(), point.z()), m_config.embossType > 1);
    if (notPlaced)
        return;
    m_embossed = true;
    m_lastTarget = int(m_target->getFixedId());
    m_lastFace = face;
    m_lastCross = point;
    m_lastType = m_config.embossType;
}

// Types above 1 count as wrapped. Asking for flat while the type is 1 therefore changes nothing,
// while going from 2 to flat stores 0.
void FontMeshWrapper::setEmbossType(bool wrap) {
    if (wrap == (m_config.embossType > 1))
        return;
    m_config.embossType = wrap ? 2 : 0;
    if (m_embossed)
        emboss(m_lastFace, m_lastCross);
}

// The last target, face and point keep their values, but their getters report -1 or the origin
// while the flag is false.
void FontMeshWrapper::initEmboss() {
    m_text.InitFontMesh(true);
    m_embossed = false;
}

void FontMeshWrapper::updateInitModel() {
    updateModel(true);
}

QVector3D FontMeshWrapper::faceTo() const {
    return QVector3D(m_text.faceTo[0], m_text.faceTo[1], m_text.faceTo[2]);
}

void FontMeshWrapper::rotate(float angle) {
    m_text.rotateFontMesh(targetMesh(), angle);
}

void FontMeshWrapper::syncScale() {
    logCall(QStringLiteral("FontMeshWrapper::syncScale"));
}

void FontMeshWrapper::syncTarget() {
    logCall(QStringLiteral("FontMeshWrapper::syncTarget"));
}

} // namespace halverin_kernel
