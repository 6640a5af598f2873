// The relief tool: the font catalogue and family filter, the command's
// properties, attaching to the selection, recorded property changes with
// undo and redo, dragging with its 40 ms throttle, rotation, a real DejaVu
// relief on a cube, and the plug-in loaded in the host.
#include "embossa/FontCatalogue.h"
#include "embossa/ReliefCommand.h"
#include "embossa/ReliefOperateMode.h"
#include "hubcore/CallLog.h"
#include "hubcore/Kernel.h"
#include "hubcore/KernelUI.h"
#include "hubcore/ModelGroup.h"
#include "hubcore/ModelN.h"
#include "hubcore/Scene.h"
#include "hubcore/UIVisualTracer.h"
#include "orbiscene/XEffect.h"
#include "testhost/PluginHost.h"
#include "testhost/tests/HostScene.hpp"
#include "testing/AdmeshCheck.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QRawFont>
#include <QStandardItemModel>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using halverin_kernel::FontMeshWrapper;
using halverin_kernel::ModelGroup;
using halverin_kernel::ModelN;
using host_scene::mouseAt;

// Three tests skip when this font file is missing. The fixture also gives this path to its relief
// as the font, so a font setting can be a file path as well as a name.
const char* const dejavuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Makes the parent folders first, because an ofstream does not create them. The one byte written
// is no font, which is enough for a catalogue built from file names.
void touch(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Reads the given role from column 0 of each row, in row order, so the result can be compared
// directly with the keys or values of a font table.
QStringList column(const QAbstractItemModel* model, int role) {
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values.append(model->index(row, 0).data(role).toString());
    return values;
}

// Packs the vertices and then the faces into one buffer. Two results are equal only when
// coordinates and face indices match bit for bit and in the same order, so no rounding difference
// is tolerated.
std::vector<char> meshBytes(const trimesh::TriMesh& m) {
    std::vector<char> bytes(m.vertices.size() * sizeof(trimesh::point) +
                            m.faces.size() * sizeof(trimesh::TriMesh::Face));
    std::memcpy(bytes.data(), m.vertices.data(), m.vertices.size() * sizeof(trimesh::point));
    std::memcpy(bytes.data() + m.vertices.size() * sizeof(trimesh::point), m.faces.data(),
                m.faces.size() * sizeof(trimesh::TriMesh::Face));
    return bytes;
}

// The extent along x of the model's global mesh. The const_cast is there because globalMesh is
// called on a non-const model. A mesh without vertices would leave lo and hi at their start values
// and give -2e30.
float meshWidth(const ModelN* model) {
    const auto mesh = const_cast<ModelN*>(model)->globalMesh(false);
    float lo = 1e30f, hi = -1e30f;
    for (const auto& p : mesh->vertices) {
        lo = std::min(lo, p[0]);
        hi = std::max(hi, p[0]);
    }
    return hi - lo;
}

// How often `signal` of `sender` is emitted from now on.
template <class Sender, class Signal>
std::shared_ptr<int> countSignal(Sender* sender, Signal signal) {
    // The lambda and the caller share the counter, so it stays valid whichever goes first. The
    // connection has no context object: it lasts as long as the sender and runs directly, so the
    // count is current as soon as the emitting call returns.
    auto count = std::make_shared<int>(0);
    QObject::connect(sender, signal, [count] { ++*count; });
    return count;
}

// Font catalogue and family filter.

TEST(ReliefFonts, FirstRootInQStringOrderWinsAndOnlyLowerCaseTtfIsListed) {
    testing_support::ScratchDir scratch("fonts");
    const auto app = scratch.dir() / "app";
    const auto resources = app / "resources";
    // Arial exists under both roots. The path of app is a prefix of the path of app/resources and
    // therefore sorts first, so its Arial must win although app is given second.
    touch(app / "fonts" / "Arial.ttf");
    touch(resources / "fonts" / "Arial.ttf");
    touch(resources / "fonts" / "Noto.Sans.ttf");
    // The upper-case suffix here and the .otf file on the next line must both be missing from the
    // table.
    touch(resources / "fonts" / "Mono.TTF");
    touch(resources / "fonts" / "Serif.otf");
    // A lower-case name shows the ordering: QString compares code units, so "zeta" comes after
    // "Noto", as 'z' is 0x7A and 'N' is 0x4E.
    touch(app / "fonts" / "zeta.ttf");
    touch(app / "fonts" / "Beta.ttf");
    // A directory with a matching name must not be taken for a font file.
    std::filesystem::create_directories(app / "fonts" / "dir.ttf");
    // Given in reverse: the set orders them.
    const ReliefFonts::FontTable table =
        ReliefFonts::scanFontRoots({qpath(resources), qpath(app), qpath(scratch.dir() / "none")});
    // The key is the file name up to its first dot, so Noto.Sans.ttf is listed as "Noto". The
    // third root does not exist and adds nothing.
    EXPECT_EQ(table.keys(), (QStringList{"Arial", "Beta", "Noto", "zeta"}));
    EXPECT_EQ(table.value("Arial"), qpath(app / "fonts" / "Arial.ttf"));
    EXPECT_EQ(table.value("Noto"), qpath(resources / "fonts" / "Noto.Sans.ttf"));

    // The caller owns the returned model, hence the unique_ptr.
    std::unique_ptr<QStandardItemModel> model(ReliefFonts::createFontModel(table));
    EXPECT_EQ(model->roleNames().value(Qt::UserRole + 1), QByteArray("name"));
    EXPECT_EQ(model->roleNames().value(Qt::UserRole + 2), QByteArray("path"));
    // Keys and values come out of the table in the same order, so these two checks together show
    // that each row pairs a name with its own path.
    EXPECT_EQ(column(model.get(), Qt::UserRole + 1), table.keys());
    EXPECT_EQ(column(model.get(), Qt::UserRole + 2), table.values());
    // An empty table still gives a model, with no rows, rather than null.
    std::unique_ptr<QStandardItemModel> empty(ReliefFonts::createFontModel({}));
    EXPECT_EQ(empty->rowCount(), 0);
}

TEST(ReliefFonts, InstalledDejaVuFonts) {
    if (!QFile::exists(dejavuSans))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    testing_support::ScratchDir scratch("dejavu");
    // The scan looks in a "fonts" folder below each root, so the system folder is linked in under
    // that name.
    std::filesystem::create_directory_symlink("/usr/share/fonts/truetype/dejavu",
                                              scratch.dir() / "fonts");
    const ReliefFonts::FontTable table = ReliefFonts::scanFontRoots({qpath(scratch.dir())});
    ASSERT_TRUE(table.contains("DejaVuSans"));
    // The target's real folder is called dejavu, so an ending of /fonts/ shows that the path is
    // kept as found through the link and not resolved.
    EXPECT_TRUE(table.value("DejaVuSans").endsWith("/fonts/DejaVuSans.ttf"));
    EXPECT_TRUE(table.contains("DejaVuSans-Bold"));
    QStringList sorted = table.keys();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(table.keys(), sorted);
}

TEST(ReliefFonts, FamilyFilter) {
    struct Case {
        QStringList in;
        QStringList out;
    };
    // Names are matched whole and by case: "Wingdings" goes but "wingdings" stays, "Script" goes
    // but "Script MT" stays. Two entries of "Symbol" leave one, the order of the rest is kept, and
    // an empty list stays empty.
    const Case cases[] = {
        {{"Arial", "Wingdings", "Symbol", "Symbol", "Consolas"}, {"Arial", "Symbol", "Consolas"}},
        {{"wingdings", "Script MT", "Script"}, {"wingdings", "Script MT"}},
        {{QString::fromUtf8("新宋体"), "DejaVu Sans"}, {"DejaVu Sans"}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReliefFonts::filterFontFamilies(c.in), c.out) << c.in.join(",").toStdString();
    // The command's own method must apply the same filter, here dropping "Marlett". No execute is
    // needed for it.
    ReliefCommand command;
    EXPECT_EQ(command.fliterFontFamilies({"Marlett", "Noto"}), QStringList{"Noto"});
}

// Glyph outlines from real fonts: a path, a catalogue name or a system family.
TEST(ReliefFonts, OutlinesOfInstalledFonts) {
    // QRawFont needs a running GUI application, so this comes before a font is loaded.
    PluginHost::ensureApplication();
    const char* const noto = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
    if (!QFile::exists(dejavuSans) || !QFile::exists(noto))
        GTEST_SKIP() << "fonts-dejavu-core or fonts-noto-core is not installed";
    // The width over all contours of all glyphs, used below to see whether the word space moves
    // the glyphs apart.
    auto extent = [](const facetweave::OutlineGroups& groups) {
        float lo = 1e30f, hi = -1e30f;
        for (const auto& glyph : groups)
            for (const auto& contour : glyph)
                for (const auto& p : contour) {
                    lo = std::min(lo, p[0]);
                    hi = std::max(hi, p[0]);
                }
        return hi - lo;
    };
    halverin_kernel::FontConfig config;
    // Four visible positions on two lines: A, a space, B and, after the line break, 8. Groups
    // exist only for A, B and 8, so the 8 is group 2.
    config.text = QStringLiteral("A B\n8");
    config.fontSize = 10;
    for (const char* font : {dejavuSans, noto, "DejaVu Sans"}) {
        config.font = QString::fromLatin1(font);
        const QRawFont raw = FontMeshWrapper::loadFont(config.font);
        ASSERT_TRUE(raw.isValid()) << font;
        const facetweave::OutlineGroups plain = FontMeshWrapper::outlines(raw, config);
        EXPECT_EQ(plain.size(), 3u) << font << ": the space has no outline";
        EXPECT_EQ(plain[2].size(), 3u) << font << ": an 8 has three contours";
        // Only the word space differs from the plain outlines, so a greater extent comes from the
        // wider gap between A and B.
        config.wordSpace = 80;
        EXPECT_GT(extent(FontMeshWrapper::outlines(raw, config)), extent(plain)) << font;
        // The config is shared by all turns of the loop, so the value goes back to 50 before the
        // next font is measured.
        config.wordSpace = 50;
    }
    config.font = QStringLiteral("/no/such/font.ttf");
    // An invalid raw font gives an empty result instead of a failure, even though the config still
    // holds a text.
    EXPECT_FALSE(FontMeshWrapper::outlines(QRawFont(), config).size());
}

// The tool in the in-memory host.

class ReliefTool : public ::testing::Test {
protected:
    // The host state is shared by all tests in the process, so it is reset before the group and
    // the cube are built. The cube gets id 11, which a drag test later expects as the target id.
    void SetUp() override {
        PluginHost::ensureApplication();
        halverin_kernel::resetHost();
        group = halverin_kernel::addModelGroup(1);
        cube = halverin_kernel::addModelN(group, 11, QStringLiteral("cube"), host_scene::cube20());
        command = std::make_unique<ReliefCommand>();
        getKernelUI()->addToolCommand(command.get(), orbiquick::LEFT_TOOLBAR_PAINT,
                                      orbiquick::RELIEF);
    }
    // The order matters. The mode is detached while its command still exists, the undo steps go
    // next, then the command. No event loop runs here, so pending deleteLater calls must be
    // delivered by hand before the host is reset.
    void TearDown() override {
        halverin_kernel::setVisOperationMode(nullptr);
        undoStack()->clear();
        command.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        halverin_kernel::resetHost();
    }

    QUndoStack* undoStack() { return halverin_kernel::getKernel()->modelSpaceUndo()->undoStack(); }
    ReliefOperateMode* mode() { return command->operateMode(); }
    // Null whenever the tool is not attached, so tests check it before use and keep the model
    // pointer themselves when they need it after a detach.
    FontMeshWrapper* relief() { return mode()->currentRelief(); }

    // The relief made for the cube, with DejaVu Sans and the text given.
    void enterWithCubeSelected(const QString& text = QStringLiteral("AB")) {
        // The cube must be selected before execute, because the tool attaches to the selection at
        // that moment and puts the new relief into the cube's group.
        halverin_kernel::selectModelN(cube, false, false);
        command->execute();
        ASSERT_NE(relief(), nullptr);
        // Font and text are written straight into the config, past the command's setters. The
        // outline and then the mesh therefore have to be rebuilt explicitly, outline first, since
        // the mesh is made from it.
        relief()->config()->font = QString::fromLatin1(dejavuSans);
        relief()->config()->text = text;
        relief()->updateOutline();
        relief()->updateModel(true);
        // The host selects the new relief.
        halverin_kernel::selectModelN(relief()->model(), false, false);
        // Selecting a relief keeps the tool attached, unlike selecting an ordinary model, which
        // would leave it and make this null.
        ASSERT_NE(relief(), nullptr);
        // Tests count undo steps from zero after this setup.
        undoStack()->clear();
    }

    ModelGroup* group = nullptr;
    ModelN* cube = nullptr;
    std::unique_ptr<ReliefCommand> command;
};

// Before execute there is no relief, so the getters return fixed defaults and -1 stands for the
// missing model type.
TEST_F(ReliefTool, CommandWithoutAModeAndItsLists) {
    EXPECT_EQ(command->type(), "text");
    EXPECT_EQ(command->shape(), "rectangle");
    EXPECT_TRUE(command->text().isEmpty());
    EXPECT_TRUE(command->font().isEmpty());
    EXPECT_EQ(command->fontSize(), 1);
    EXPECT_EQ(command->wordSpace(), 50);
    EXPECT_EQ(command->lineSpace(), 50);
    EXPECT_EQ(command->height(), 50.0f);
    EXPECT_EQ(command->distance(), 0.0f);
    EXPECT_EQ(command->reliefModelType(), -1);
    EXPECT_FALSE(command->canEmboss());
    const auto text = countSignal(command.get(), &ReliefCommand::textChanged);
    const auto type = countSignal(command.get(), &ReliefCommand::typeChanged);
    command->setText("new");
    command->setType("shape");
    // Writes without a relief are ignored silently: neither signal is emitted, so the sum of both
    // counts stays 0.
    EXPECT_EQ(*text + *type, 0);
    EXPECT_EQ(command->source(), "qrc:/relief/info.qml");
    EXPECT_EQ(command->orderindex, 4);

    EXPECT_EQ(column(command->typeModel(), Qt::UserRole + 1), QStringList{"text"});
    EXPECT_EQ(column(command->shapeModel(), Qt::UserRole + 1),
              (QStringList{"rectangle", "circle", "triangle"}));
    EXPECT_EQ(command->shapeModel()->roleNames().value(Qt::UserRole + 1), QByteArray("name"));
    // The list model is created once and handed out again, so the same pointer comes back.
    EXPECT_EQ(command->typeModel(), command->typeModel());
}

TEST_F(ReliefTool, TypeWriteEmitsTwiceAndUnknownNamesNothing) {
    command->execute();
    const auto type = countSignal(command.get(), &ReliefCommand::typeChanged);
    const auto shape = countSignal(command.get(), &ReliefCommand::shapeChanged);
    // One accepted write emits typeChanged twice, and the name "shape" maps to type 1.
    command->setType("shape");
    EXPECT_EQ(mode()->reliefType(), 1);
    EXPECT_EQ(command->type(), "shape");
    EXPECT_EQ(*type, 2);
    // None of these may emit: a wrong case, a name from the shape list, and the type already set.
    // The two setShape calls after the loop check the same for shapes.
    for (const char* name : {"Shape", "circle", "shape"})
        command->setType(name);
    command->setShape("Circle");
    command->setShape("text");
    EXPECT_EQ(*type, 2);
    EXPECT_EQ(*shape, 0);
    command->setShape("triangle");
    EXPECT_EQ(*shape, 2);
    EXPECT_EQ(command->shape(), "triangle");
}

// Three writes are told apart: the same text does nothing, an empty text emits but changes and
// records nothing, and a new text makes one undo step.
TEST_F(ReliefTool, TextWrites) {
    enterWithCubeSelected();
    const auto text = countSignal(command.get(), &ReliefCommand::textChanged);
    command->setText("AB");
    EXPECT_EQ(*text, 0) << "the same text";
    EXPECT_EQ(undoStack()->count(), 0);
    command->setText("");
    EXPECT_EQ(*text, 1) << "emitted although the mode keeps its text";
    EXPECT_EQ(command->text(), "AB");
    EXPECT_EQ(undoStack()->count(), 0);
    command->setText("ABC");
    EXPECT_EQ(command->text(), "ABC");
    EXPECT_EQ(undoStack()->count(), 1);
    undoStack()->undo();
    EXPECT_EQ(command->text(), "AB");
}

TEST_F(ReliefTool, AttachToTheSelection) {
    // Nothing selected: a new relief in a group of its own, which cannot be embossed.
    command->execute();
    ASSERT_NE(relief(), nullptr);
    ModelGroup* own = relief()->group();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, group);
    // The relief is alone in its group, so there is no other model to emboss it on and canEmboss
    // is false.
    EXPECT_EQ(own->models().size(), 1);
    EXPECT_FALSE(command->canEmboss());
    EXPECT_EQ(halverin_kernel::visOperationMode(), mode());
    // Setting a null mode is how the host detaches the tool. The command and its mode object live
    // on and can attach again.
    halverin_kernel::setVisOperationMode(nullptr);
    EXPECT_EQ(relief(), nullptr) << "cleared on detach";

    // One ordinary model selected: a new relief in its group, embossable.
    halverin_kernel::selectModelN(cube, false, false);
    command->execute();
    ASSERT_NE(relief(), nullptr);
    // Kept because relief() becomes null at the detach below, while the model itself stays in the
    // group.
    ModelN* made = relief()->model();
    EXPECT_EQ(relief()->group(), group);
    EXPECT_TRUE(command->canEmboss());
    EXPECT_TRUE(made->isRelief());
    halverin_kernel::setVisOperationMode(nullptr);

    // That relief selected: edited, no new one.
    const int models = group->models().size();
    halverin_kernel::selectModelN(made, false, false);
    command->execute();
    EXPECT_EQ(relief()->model(), made);
    // The count is unchanged, so attaching to an existing relief adds no model.
    EXPECT_EQ(group->models().size(), models);

    // An ordinary model selected while the tool is active leaves the tool.
    const auto canEmboss = countSignal(command.get(), &ReliefCommand::canEmbossChanged);
    halverin_kernel::clearCallLog();
    halverin_kernel::selectModelN(cube, false, false);
    // The tool leaves by asking the host to set the command index to -1, which drops the current
    // command.
    EXPECT_TRUE(halverin_kernel::callLog().contains("setCommandIndex -1"));
    EXPECT_EQ(*canEmboss, 0);
    EXPECT_EQ(relief(), nullptr);
    EXPECT_FALSE(command->distanceEnabled());
}

TEST_F(ReliefTool, FontSizeUndoRedo) {
    enterWithCubeSelected();
    // Sets a base size of 10 and then forgets the step, so the ratio measured below is 12 / 10 =
    // 1.2.
    command->setFontSize(10);
    undoStack()->clear();
    const float narrow = meshWidth(relief()->model());
    const auto config = countSignal(command.get(), &ReliefCommand::fontConfigChanged);
    command->setFontSize(12);
    EXPECT_EQ(undoStack()->count(), 1);
    EXPECT_EQ(command->fontSize(), 12);
    const float wide = meshWidth(relief()->model());
    EXPECT_NEAR(wide / narrow, 1.2f, 0.01f) << "the outline was rebuilt";
    undoStack()->undo();
    EXPECT_EQ(command->fontSize(), 10);
    EXPECT_NEAR(meshWidth(relief()->model()), narrow, 1e-3f);
    undoStack()->redo();
    EXPECT_EQ(command->fontSize(), 12);
    // One signal each for the write, the undo and the redo.
    EXPECT_EQ(*config, 3);
    command->setFontSize(12);
    EXPECT_EQ(undoStack()->count(), 1) << "an unchanged value records nothing";

    // Two word-space changes stay two steps.
    command->setWordSpace(60);
    command->setWordSpace(70);
    // One size step plus two word-space steps. Steps for the same property are not merged, so it
    // takes two undos to get back to 50.
    EXPECT_EQ(undoStack()->count(), 3);
    undoStack()->undo();
    undoStack()->undo();
    EXPECT_EQ(command->wordSpace(), 50);
}

TEST_F(ReliefTool, UndoStepsOutlivingTheToolAndTheirModelDoNothing) {
    enterWithCubeSelected();
    command->setFontSize(12);
    // Taken before the deletion, as the test removes the model behind the tool's back.
    ModelN* made = relief()->model();
    // The relief's model is deleted: undo and redo run on no model.
    delete made;
    undoStack()->undo();
    undoStack()->redo();
    // The tool goes: its steps stay on the host's stack and do nothing.
    command.reset();
    // Delivers pending deferred deletions, so the steps below run with the tool's objects really
    // gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    undoStack()->undo();
    undoStack()->redo();
    // There is no state left to compare. The test passes when all four undo and redo calls return
    // without touching a deleted object.
    SUCCEED();
}

TEST_F(ReliefTool, DragIsThrottledTo40msAndTheReleaseRecordsThePlacement) {
    enterWithCubeSelected();
    qint64 now = 1000;
    // The throttle reads this variable instead of the real time, so the test decides exactly how
    // many milliseconds pass between moves.
    mode()->throttle().setClock([&now] { return now; });
    ModelN* made = relief()->model();
    // Each entry maps a screen position to the model, face and point a pick there returns.
    // Positions without an entry, such as 50,50, hit nothing.
    halverin_kernel::setPickHit({5, 5}, made, 0);
    halverin_kernel::setPickHit({10, 10}, cube, 2, {10, 10, 20});
    halverin_kernel::setPickHit({12, 12}, cube, 2, {12, 8, 20});
    halverin_kernel::setPickHit({14, 14}, cube, 3, {4, 14, 20});

    QMouseEvent press = mouseAt(QEvent::MouseButtonPress, 5, 5);
    mode()->onLeftMouseButtonPress(&press);
    EXPECT_EQ(made->customEffect() != nullptr, true) << "shown as a preview while dragging";
    QMouseEvent m1 = mouseAt(QEvent::MouseMove, 10, 10);
    mode()->onLeftMouseButtonMove(&m1);
    EXPECT_EQ(relief()->lastCross(), QVector3D(10, 10, 20));
    // The first move was accepted at 1000, so this one comes at 1039 and is dropped. Both the
    // placement and the reported position stay at the first move.
    now += 39;
    QMouseEvent m2 = mouseAt(QEvent::MouseMove, 12, 12);
    mode()->onLeftMouseButtonMove(&m2);
    EXPECT_EQ(relief()->lastCross(), QVector3D(10, 10, 20)) << "dropped within 40 ms";
    EXPECT_TRUE(command->needIndicate());
    EXPECT_EQ(command->pos(), QPoint(10, 10));
    // Now 1040, exactly 40 ms after the last accepted move, which is enough. The dropped move did
    // not restart the interval, or this one would be refused too.
    now += 1;
    mode()->onLeftMouseButtonMove(&m2);
    EXPECT_EQ(relief()->lastCross(), QVector3D(12, 8, 20));
    EXPECT_EQ(halverin_kernel::callsStartingWith("FontMeshWrapper::syncScale").size(), 2)
        << "once per accepted drag step";
    EXPECT_EQ(command->pos(), QPoint(12, 12));
    EXPECT_TRUE(command->hoverOnModel());
    // Accepted moves change the placement but record nothing; the one step comes with the release.
    EXPECT_EQ(undoStack()->count(), 0);

    // The release is never throttled; it embosses nothing new.
    QMouseEvent release = mouseAt(QEvent::MouseButtonRelease, 14, 14);
    // The release happens at 14,14, where a pick would give face 3. The placement stays that of
    // the last accepted move, face 2 at (12, 8, 20), as the checks below show.
    mode()->onLeftMouseButtonRelease(&release);
    EXPECT_EQ(made->customEffect(), nullptr);
    // The target is synchronised once for the whole drag, at the release, while the scale was
    // synchronised at each accepted move.
    EXPECT_EQ(halverin_kernel::callsStartingWith("FontMeshWrapper::syncTarget").size(), 1);
    ASSERT_EQ(undoStack()->count(), 1);
    EXPECT_EQ(relief()->lastFaceId(), 2);

    // Undo: the first placement of a new relief goes back to unplaced.
    undoStack()->undo();
    EXPECT_FALSE(relief()->hasEmbossed());
    undoStack()->redo();
    EXPECT_EQ(relief()->lastCross(), QVector3D(12, 8, 20));
    // 11 is the id the fixture gave the cube, so redo restores the target as well as the point.
    EXPECT_EQ(relief()->lastTargetId(), 11);

    // A press on empty space starts no drag; a press and release in place records nothing.
    QMouseEvent empty = mouseAt(QEvent::MouseButtonPress, 50, 50);
    mode()->onLeftMouseButtonPress(&empty);
    mode()->onLeftMouseButtonRelease(&release);
    // The second press does hit the relief, but no move follows, so its release has no placement
    // to record.
    mode()->onLeftMouseButtonPress(&press);
    mode()->onLeftMouseButtonRelease(&release);
    EXPECT_EQ(undoStack()->count(), 1);

    // Emboss type 2 wraps: a placement step; the same type again records nothing.
    const auto type = countSignal(command.get(), &ReliefCommand::embossTypeChanged);
    command->setEmbossType(2);
    command->setEmbossType(2);
    // The two writes give two signals in all but only one new step, taking the stack from 1 to 2.
    EXPECT_EQ(*type, 2);
    EXPECT_EQ(undoStack()->count(), 2);
    undoStack()->undo();
    EXPECT_EQ(command->embossType(), 0);
}

TEST_F(ReliefTool, ModelTypeChangeIsOneUndoStep) {
    // No relief yet: nothing is recorded or emitted.
    const auto typeSignal = countSignal(command.get(), &ReliefCommand::reliefModelTypeChanged);
    // This mode was never attached and has no relief, so the write must not reach the host at all.
    ReliefOperateMode idle;
    idle.setReliefModelType(2);
    EXPECT_TRUE(halverin_kernel::callsStartingWith("replaceModelsProperty").isEmpty());

    enterWithCubeSelected();
    ModelN* made = relief()->model();
    ASSERT_EQ(made->modelNType(), 0);
    const QString name = made->name();
    // The setup above has left its own calls in the log, so it is emptied before the type change
    // is watched.
    halverin_kernel::clearCallLog();
    *typeSignal = 0;
    command->setReliefModelType(2);
    // The host is asked once, with one model before and one after.
    EXPECT_EQ(halverin_kernel::callsStartingWith("replaceModelsProperty"),
              QStringList{"replaceModelsProperty 1 1"});
    EXPECT_EQ(*typeSignal, 1);
    EXPECT_EQ(command->reliefModelType(), 2);
    // The type is also held in the shared data ids, and this entry has to follow the new type.
    EXPECT_EQ(made->sharedDataID()[halverin_kernel::sharedDataTypeEntry], 2);
    EXPECT_EQ(made->name(), name);
    ASSERT_EQ(undoStack()->count(), 1);

    undoStack()->undo();
    // The same ModelN pointer is read after undo and redo, so the change works on the existing
    // object and does not swap it for another.
    EXPECT_EQ(made->modelNType(), 0);
    EXPECT_EQ(command->reliefModelType(), 0);
    undoStack()->redo();
    EXPECT_EQ(made->modelNType(), 2);
    EXPECT_EQ(undoStack()->count(), 1);
}

TEST_F(ReliefTool, AttachAndDetachReachTheHost) {
    halverin_kernel::clearCallLog();
    halverin_kernel::selectModelN(cube, false, false);
    command->execute();
    ASSERT_NE(relief(), nullptr);
    EXPECT_TRUE(halverin_kernel::hoverEventHandlers().contains(mode()));
    orbiscene::Rotate3DHelperEntity* handle = mode()->rotateHandle();
    // The handle's pickables must be registered for tracing, or the mouse could not hit its ring.
    EXPECT_EQ(halverin_kernel::tracedPickables(), handle->pickables());
    const auto handlers = halverin_kernel::leftMouseEventHandlers();
    ASSERT_GE(handlers.size(), 2);
    EXPECT_EQ(handlers.front(), handle->leftMouseEventHandlers().front())
        << "the handle's ring sees the mouse before the mode";
    // The list holds handler base pointers. The cast turns the mode into that base first, so that
    // the addresses can be compared.
    EXPECT_EQ(handlers[1], static_cast<orbiscene::LeftMouseEventHandler*>(mode()));
    const QStringList attach = halverin_kernel::callLog();
    const int render = int(attach.indexOf("requestRender ReliefOperateMode"));
    // indexOf gives -1 for a missing entry, which would slip through the less-than check below.
    ASSERT_GE(render, 0);
    EXPECT_LT(render, attach.indexOf("addHoverEventHandler"));
    // The handle is shown at the new relief and the selection box hidden
    // before the scene is redrawn.
    const QStringList tail = attach.mid(attach.indexOf("visShow orbiscene::Rotate3DHelperEntity"));
    // The tail runs to the end of the log, so this fixes both the order of these four calls and
    // that attaching makes no further call after them.
    EXPECT_EQ(tail, (QStringList{"visShow orbiscene::Rotate3DHelperEntity", "forceHideBox 1",
                                 "requestVisPickUpdate 1", "requestVisUpdate 0"}));

    halverin_kernel::clearCallLog();
    halverin_kernel::setVisOperationMode(nullptr);
    EXPECT_FALSE(halverin_kernel::hoverEventHandlers().contains(mode()));
    EXPECT_TRUE(halverin_kernel::tracedPickables().isEmpty());
    // The handle's own handlers must go as well as the mode's, so the whole list is empty.
    EXPECT_TRUE(halverin_kernel::leftMouseEventHandlers().isEmpty());
    const QStringList detach = halverin_kernel::callLog();
    for (const char* call : {"removeHoverEventHandler", "visHide orbiscene::Rotate3DHelperEntity",
                             "forceHideBox 0", "requestVisUpdate 0"})
        EXPECT_TRUE(detach.contains(call)) << call;
    // The render request opened at attach is closed as the very last call, after the update that
    // shows the scene without the handle.
    EXPECT_EQ(detach.last(), "endRequestRender ReliefOperateMode");
}

TEST_F(ReliefTool, DragEffectsRenderStates) {
    enterWithCubeSelected();
    ModelN* made = relief()->model();
    halverin_kernel::setPickHit({5, 5}, made, 0);
    QMouseEvent press = mouseAt(QEvent::MouseButtonPress, 5, 5);
    QMouseEvent release = mouseAt(QEvent::MouseButtonRelease, 5, 5);
    mode()->onLeftMouseButtonPress(&press);
    // The effect is on the model only between press and release, so the pointer is taken before
    // the release.
    orbiscene::XEffect* wireframe = made->customEffect();
    mode()->onLeftMouseButtonRelease(&release);
    // The model type decides which of the two effects the next press uses: type 0 gave the
    // wireframe, type 1 gives the preview.
    made->setModelNType(1);
    mode()->onLeftMouseButtonPress(&press);
    orbiscene::XEffect* preview = made->customEffect();
    mode()->onLeftMouseButtonRelease(&release);
    ASSERT_NE(wireframe, nullptr);
    ASSERT_NE(preview, nullptr);
    EXPECT_NE(wireframe, preview);

    struct Case {
        orbiscene::XEffect* effect;
        const char* pass;
        QStringList filterKeys;
        int cullFace, blendSource, blendDestination, depthTest;
        bool depthWrites;
    };
    const QVariantList stateGain = halverin_kernel::getSettingVariantList(
        "global_render_config", "modeleffect_statecolors", "model");
    // A missing parameter yields an invalid QVariant, whose list is empty. Were the setting empty
    // too, the comparison below would pass without proving anything.
    ASSERT_FALSE(stateGain.isEmpty());
    for (const Case& c :
         {Case{wireframe, "modelwireframe", {"view=0"}, 0, -1, -1, 0x201, true},
          Case{preview, "modelpreview", {"alpha=0"}, 0x405, 0x302, 0x303, -1, false}}) {
        SCOPED_TRACE(c.pass);
        ASSERT_EQ(c.effect->renderPassCount(), 1);
        const orbiscene::XRenderPass* pass = c.effect->findRenderPass(0);
        EXPECT_EQ(pass->shaderName(), c.pass);
        EXPECT_EQ(pass->filterKeys(), c.filterKeys);
        EXPECT_EQ(pass->cullFace(), c.cullFace);
        EXPECT_EQ(pass->blendSource(), c.blendSource);
        EXPECT_EQ(pass->blendDestination(), c.blendDestination);
        EXPECT_EQ(pass->depthTest(), c.depthTest);
        EXPECT_EQ(pass->depthWrites(), c.depthWrites);
        // The effects belong to the kernel's reusable cache and not to the model, so they can
        // still be examined after the releases above.
        EXPECT_EQ(c.effect->parent(), halverin_kernel::getKernel()->reuseableCache());
        // Looks a parameter up by its full name, including the [0] of array parameters.
        const auto parameter = [&](const char* name) {
            for (const Qt3DRender::QParameter* p : c.effect->parameters())
                if (p->name() == QLatin1String(name))
                    return p->value();
            return QVariant();
        };
        EXPECT_EQ(parameter("stateGain[0]").toList(), stateGain);
        EXPECT_EQ(parameter("nozzleGain[0]").toList().size(), 16);
        EXPECT_EQ(parameter("insideGain").value<QVector4D>(), QVector4D(1, 1, 0.5f, 1));
    }
}

TEST_F(ReliefTool, RotationHandleTurnsAboutTheFacingDirectionInTheWorld) {
    enterWithCubeSelected();
    ModelN* made = relief()->model();
    orbiscene::Rotate3DHelperEntity* handle = mode()->rotateHandle();
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_FALSE(handle->axisVisible(axis)) << "only the custom ring is shown";
    // A quarter turn about z and a shift: the shift must not move the axis.
    QMatrix4x4 world;
    // The calls multiply from the right, so points are rotated first and then shifted by (100, 50,
    // 7).
    world.translate(100, 50, 7);
    world.rotate(90, 0, 0, 1);
    made->setGlobalMatrix(world);
    // The matrix was set on the model directly, so the handle is told to read it again.
    mode()->refreshRotateHandle();
    QMatrix4x4 turn;
    // Only the rotation goes into the expected axis. It would take (1, 0, 0) to (0, 1, 0), whereas
    // mapping with the full matrix would add the shift to a direction.
    turn.rotate(90, 0, 0, 1);
    const QVector3D expected = turn.map(relief()->faceTo());
    EXPECT_LT((handle->customAxis() - expected).length(), 1e-5f);
    const orbiscene::Box3D box = made->globalSpaceBox();
    // The centre is a position and does follow the shift: it is the midpoint of the model's box in
    // global space.
    EXPECT_EQ(handle->center(), (box.min + box.max) * 0.5f);
}

TEST_F(ReliefTool, AReliefAloneInItsGroupIsMovedByTheHost) {
    command->execute();
    ASSERT_FALSE(command->canEmboss());
    ModelN* made = relief()->model();
    halverin_kernel::setPickHit({5, 5}, made, 0);
    halverin_kernel::clearCallLog();
    QMouseEvent press = mouseAt(QEvent::MouseButtonPress, 5, 5);
    QMouseEvent move = mouseAt(QEvent::MouseMove, 9, 9);
    QMouseEvent release = mouseAt(QEvent::MouseButtonRelease, 9, 9);
    // As nothing can be embossed, the three mouse events are passed on to the host's move mode
    // instead of placing the relief.
    mode()->onLeftMouseButtonPress(&press);
    mode()->onLeftMouseButtonMove(&move);
    mode()->onLeftMouseButtonRelease(&release);
    // The order expected in this log is: handle hidden, host press, host move, handle shown, host
    // release. The loop first makes sure the host's entries exist, since missing ones would have
    // index -1.
    const QStringList log = halverin_kernel::callLog();
    for (const char* call : {"MoveOperateMode::press 5,5", "MoveOperateMode::move 9,9",
                             "MoveOperateMode::release 9,9"})
        EXPECT_TRUE(log.contains(call)) << call;
    EXPECT_FALSE(mode()->m_leftPressPass);
    // No preview effect and no step of the tool's own: the move belongs to the host.
    EXPECT_EQ(made->customEffect(), nullptr);
    EXPECT_EQ(undoStack()->count(), 0);
    const auto shown = log.lastIndexOf("visShow orbiscene::Rotate3DHelperEntity");
    EXPECT_GT(shown, log.indexOf("MoveOperateMode::move 9,9"));
    EXPECT_LT(shown, log.indexOf("MoveOperateMode::release 9,9"))
        << "shown again at the release, before the host's release";
    EXPECT_LT(log.indexOf("visHide orbiscene::Rotate3DHelperEntity"),
              log.indexOf("MoveOperateMode::press 5,5"))
        << "hidden while the host moves the relief";

    // A press on empty space does nothing, not even the host's press.
    halverin_kernel::clearCallLog();
    QMouseEvent empty = mouseAt(QEvent::MouseButtonPress, 50, 50);
    mode()->onLeftMouseButtonPress(&empty);
    // The entries are joined so that a host press is found whatever its coordinates.
    EXPECT_FALSE(halverin_kernel::callLog().join("\n").contains("MoveOperateMode::press"));
}

TEST_F(ReliefTool, HoverHidesTheDragIndicator) {
    enterWithCubeSelected();
    halverin_kernel::setPickHit({5, 5}, relief()->model(), 0);
    const auto indicator = countSignal(command.get(), &ReliefCommand::needIndicateChanged);
    QMouseEvent press = mouseAt(QEvent::MouseButtonPress, 5, 5);
    // Nothing is hit at 30,30, so the indicator appears while hoverOnModel stays false.
    QMouseEvent move = mouseAt(QEvent::MouseMove, 30, 30);
    mode()->onLeftMouseButtonPress(&press);
    mode()->onLeftMouseButtonMove(&move);
    EXPECT_TRUE(command->needIndicate());
    EXPECT_FALSE(command->hoverOnModel());
    QHoverEvent hover(QEvent::HoverMove, QPointF(31, 31), QPointF(30, 30));
    mode()->onHoverMove(&hover);
    EXPECT_FALSE(command->needIndicate());
    // One change when the move shows the indicator and one when the hover hides it.
    EXPECT_EQ(*indicator, 2);
}

TEST_F(ReliefTool, RotationAnglesAndTip) {
    enterWithCubeSelected();
    QObject* tip = mode()->rotateTip();
    ASSERT_NE(tip, nullptr);
    struct Case {
        float angle;
        float shown;
    };
    // The tip shows 360 - 180 * a, where a is the angle reduced by whole 2s with its sign kept. So
    // 2.5 becomes 0.5 and shows 270, -0.5 shows 450, and 0.25 shows 315.
    for (const Case& c :
         {Case{0.0f, 360.0f}, Case{2.5f, 270.0f}, Case{-0.5f, 450.0f}, Case{0.25f, 315.0f}}) {
        mode()->setReliefAngle(c.angle);
        EXPECT_FLOAT_EQ(tip->property("rotateValue").toFloat(), c.shown) << c.angle;
    }
    mode()->setReliefAngle(0.0f);

    // An identity rotation through the handle: t is 0, the tip shows 360,
    // and the committed step goes onto the stack.
    qint64 now = 0;
    mode()->throttle().setClock([&now] { return now; });
    mode()->onStartRotate();
    EXPECT_TRUE(tip->property("isVisible").toBool());
    mode()->onRotate(QQuaternion());
    EXPECT_FLOAT_EQ(tip->property("rotateValue").toFloat(), 360.0f);
    mode()->onEndRotate(QQuaternion());
    EXPECT_FALSE(tip->property("isVisible").toBool());
    // Even a rotation that changes nothing is recorded when it ends, while the setReliefAngle
    // calls before it recorded nothing.
    EXPECT_EQ(undoStack()->count(), 1);

    // On the cube's top the relief faces +z. A rotation of a third of a turn
    // about it (w = 0.5, d > 0) adds 3 - w reduced mod 2 = 0.5: from 0.25 to
    // 0.75; undoing it shows 315 again.
    mode()->applyPlacement(relief()->model(), cube, 2, QVector3D(10, 10, 20), 0);
    // The turn below is measured about the facing direction, so the numbers hold only if the
    // relief really faces +z here.
    ASSERT_EQ(relief()->faceTo(), QVector3D(0, 0, 1));
    undoStack()->clear();
    mode()->setReliefAngle(0.25f);
    mode()->onStartRotate();
    // 120 degrees give w = cos 60 = 0.5.
    const QQuaternion third = QQuaternion::fromAxisAndAngle(QVector3D(0, 0, 1), 120.0f);
    now += 100;
    // The end is called without an onRotate before it, so the final quaternion alone carries the
    // whole turn.
    mode()->onEndRotate(third);
    EXPECT_FLOAT_EQ(relief()->angle(), 0.75f);
    // 360 - 180 * 0.75 = 225. The undo below must update the tip along with the angle.
    EXPECT_FLOAT_EQ(tip->property("rotateValue").toFloat(), 225.0f);
    undoStack()->undo();
    EXPECT_FLOAT_EQ(relief()->angle(), 0.25f);
    EXPECT_FLOAT_EQ(tip->property("rotateValue").toFloat(), 315.0f);
}

TEST_F(ReliefTool, DejaVuReliefOnACubeIsClosedAndUndoRestoresTheBytes) {
    if (!QFile::exists(dejavuSans))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // The text has letters with holes, such as R and e, an 8 with two, and a space without an
    // outline, so the closed-mesh check covers more than plain outlines.
    enterWithCubeSelected(QStringLiteral("Relief 8"));
    ModelN* made = relief()->model();
    // Both meshes are kept, because placing the relief must leave the cube unchanged as well.
    const std::vector<char> cubeBefore = meshBytes(*cube->globalMesh(false));
    const std::vector<char> reliefBefore = meshBytes(*made->globalMesh(false));
    halverin_kernel::setPickHit({5, 5}, made, 0);
    halverin_kernel::setPickHit({10, 10}, cube, 2, {10, 10, 20});

    QMouseEvent press = mouseAt(QEvent::MouseButtonPress, 5, 5);
    QMouseEvent move = mouseAt(QEvent::MouseMove, 10, 10);
    QMouseEvent release = mouseAt(QEvent::MouseButtonRelease, 10, 10);
    mode()->onLeftMouseButtonPress(&press);
    mode()->onLeftMouseButtonMove(&move);
    mode()->onLeftMouseButtonRelease(&release);
    ASSERT_EQ(undoStack()->count(), 1);

    const std::shared_ptr<trimesh::TriMesh> placed = made->globalMesh(false);
    ASSERT_FALSE(placed->faces.empty());
    float lowest = 1e30f;
    for (const auto& p : placed->vertices)
        lowest = std::min(lowest, p[2]);
    // The hit lies on the cube's top at z = 20. The tolerance of 0.5 leaves room for a relief that
    // does not end exactly at the face.
    EXPECT_NEAR(lowest, 20.0f, 0.5f) << "standing on the top face";
    const int disconnected = testing_support::admeshDisconnectedFacets(*placed);
    // A negative count means that the admesh program could not be used, not that the mesh is bad.
    if (disconnected < 0)
        GTEST_SKIP() << "admesh is not installed";
    // No disconnected facet means that every triangle edge has its neighbour, so the relief is a
    // closed solid.
    EXPECT_EQ(disconnected, 0);

    undoStack()->undo();
    // The comparison is by bytes, so undo has to bring back exactly the old mesh and not one that
    // differs by rounding.
    EXPECT_EQ(meshBytes(*made->globalMesh(false)), reliefBefore);
    EXPECT_EQ(meshBytes(*cube->globalMesh(false)), cubeBefore);
}

TEST(ReliefPlugin, LoadsInTheHostAndRegistersItsTool) {
    PluginHost::ensureApplication();
    halverin_kernel::resetHost();
    PluginHost::LoadedPlugin plugin("embossa");
    ASSERT_TRUE(plugin.loaded()) << plugin.errorString().toStdString();
    EXPECT_EQ(plugin.loader().metaData().value("IID").toString(), "halverin.ReliefPlugin");
    // The plug-in's root object is not a tracer itself; the tool it registers is, as the same
    // query on the tool shows further down.
    EXPECT_EQ(plugin.root()->qt_metacast("halverin_kernel::UIVisualTracer"), nullptr);
    HalverinInterface* root = plugin.interface();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "ReliefPlugin");
    EXPECT_EQ(root->info(), "ReliefPlugin");
    // Loading alone is not what the test relies on for the tool: initialize is called first and
    // the toolbar is read after it.
    root->initialize();
    const QList<ToolCommand*> tools = getKernelUI()->toolCommands(orbiquick::LEFT_TOOLBAR_PAINT);
    ASSERT_EQ(tools.size(), 1);
    ToolCommand* tool = tools.front();
    EXPECT_EQ(getKernelUI()->toolType(tool), orbiquick::RELIEF);
    EXPECT_EQ(tool->orderindex, 4);
    EXPECT_NE(tool->qt_metacast("halverin_kernel::UIVisualTracer"), nullptr);
    halverin_kernel::setCurrentTheme(halverin_kernel::dark);
    halverin_kernel::showMainWindow();
    EXPECT_EQ(tool->name(), "Emboss");
    EXPECT_EQ(tool->enabledIcon(), "qrc:/relief/image/execute_enabled.svg");
    halverin_kernel::setCurrentTheme(halverin_kernel::light);
    // The same tool object gives another icon after a theme change. The value 2, tried next, gets
    // the light icon too.
    EXPECT_EQ(tool->enabledIcon(), "qrc:/relief/image/execute_enabled_light.svg");
    halverin_kernel::setCurrentTheme(halverin_kernel::ThemeCategory(2));
    EXPECT_EQ(tool->enabledIcon(), "qrc:/relief/image/execute_enabled_light.svg");
    halverin_kernel::setCurrentTheme(halverin_kernel::dark);

    // The panel's path: execute, then a text written as a property.
    ASSERT_TRUE(QMetaObject::invokeMethod(tool, "execute"));
    EXPECT_NE(halverin_kernel::visOperationMode(), nullptr);
    // The call and the property go by name through the meta-object, so the test needs no type from
    // the plug-in. setProperty returns true only for a declared property, so a missing "text"
    // would fail here.
    EXPECT_TRUE(tool->setProperty("text", QStringLiteral("Hi")));
    EXPECT_EQ(tool->property("text").toString(), "Hi");

    root->initialize();
    EXPECT_EQ(getKernelUI()->toolCommands(orbiquick::LEFT_TOOLBAR_PAINT).size(), 1)
        << "initialized once already: nothing more";
    // The second initialize must also keep the first tool, not replace it with a new one.
    EXPECT_EQ(getKernelUI()->toolCommands(orbiquick::LEFT_TOOLBAR_PAINT).front(), tool);
    // The teardown follows the fixture's order: mode detached, undo steps cleared, then deferred
    // deletions delivered by hand. Only after that is the toolbar expected to be empty, and the
    // tool pointer is not used again.
    root->uninitialize();
    halverin_kernel::setVisOperationMode(nullptr);
    halverin_kernel::getKernel()->modelSpaceUndo()->undoStack()->clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(getKernelUI()->toolCommands(orbiquick::LEFT_TOOLBAR_PAINT).isEmpty());
    // The host is reset while the plugin object is still in scope, so nothing of the tool is left
    // in the host when that object is destroyed.
    halverin_kernel::resetHost();
}

} // namespace
