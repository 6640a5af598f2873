#include "engine/config/options/EnumKeys.hpp"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace Plyvex {

namespace {

struct EnumTable {
    EnumKeysMap keys;
    EnumNames names;
};

EnumTable make_table(std::initializer_list<std::pair<const char*, int>> pairs) {
    EnumTable table;
    // A key listed twice keeps its first value.
    for (const auto& [key, value] : pairs)
        table.keys.emplace(key, value);
    int largest = 0;
    for (const auto& [key, value] : table.keys)
        largest = std::max(largest, value);
    table.names.assign(static_cast<size_t>(largest) + 1, std::string());
    for (const auto& [key, value] : table.keys)
        if (value >= 0)
            table.names[static_cast<size_t>(value)] = key;
    return table;
}

} // namespace

// Built on first use, so that tables built at load elsewhere may take them
// in any order.
#define PLYVEX_ENUM_KEYS(E, ...)                                                                   \
    namespace {                                                                                    \
    const EnumTable& table_of(E) {                                                                 \
        static const EnumTable table = make_table({__VA_ARGS__});                                  \
        return table;                                                                              \
    }                                                                                              \
    }                                                                                              \
    const EnumKeysMap& enum_keys_map_of(E) {                                                       \
        return table_of(E{}).keys;                                                                 \
    }

#define PLYVEX_ENUM_KEYS_AND_NAMES(E, ...)                                                         \
    PLYVEX_ENUM_KEYS(E, __VA_ARGS__)                                                               \
    const EnumNames& enum_names_of(E) {                                                            \
        return table_of(E{}).names;                                                                \
    }

PLYVEX_ENUM_KEYS_AND_NAMES(AuthorizationType, {"key", atKeyPassword}, {"user", atUserPassword})

PLYVEX_ENUM_KEYS_AND_NAMES(BedType, {"Default Plate", btDefault}, {"Cool Plate", btCoolPlate},
                           {"Engineering Plate", btEngineeringPlate},
                           {"High Temp Plate", btHighTempPlate},
                           {"Textured PEI Plate", btTexturedPEIPlate})

PLYVEX_ENUM_KEYS_AND_NAMES(BrimType, {"auto_brim", btAutoBrim}, {"brim_ears", btBrimEars},
                           {"outer_only", btOuterOnly}, {"inner_only", btInnerOnly},
                           {"outer_and_inner", btOuterAndInner}, {"no_brim", btNoBrim})

PLYVEX_ENUM_KEYS_AND_NAMES(CounterboreHoleBridgingOption, {"none", chbNone},
                           {"partiallybridge", chbPartiallyBridge},
                           {"sacrificiallayer", chbSacrificialLayer})

PLYVEX_ENUM_KEYS_AND_NAMES(DraftShield, {"disabled", dsDisabled}, {"limited", dsLimited},
                           {"enabled", dsEnabled})

PLYVEX_ENUM_KEYS_AND_NAMES(EnsureVerticalShellThickness, {"none", evstNone},
                           {"ensure_critical_only", evstCriticalOnly},
                           {"ensure_moderate", evstModerate}, {"ensure_all", evstAll})

PLYVEX_ENUM_KEYS_AND_NAMES(FirstLayerSeq, {"Auto", flsAuto}, {"Customize", flsCustomize})

PLYVEX_ENUM_KEYS_AND_NAMES(FuzzySkinType, {"none", fstNone}, {"external", fstExternal},
                           {"all", fstAll}, {"allwalls", fstAllWalls})

PLYVEX_ENUM_KEYS_AND_NAMES(GCodeFlavor, {"marlin", gcfMarlinLegacy}, {"klipper", gcfKlipper},
                           {"reprapfirmware", gcfRepRapFirmware}, {"marlin2", gcfMarlinFirmware},
                           {"reprap", gcfRepRapSprinter}, {"repetier", gcfRepetier},
                           {"teacup", gcfTeacup}, {"makerware", gcfMakerWare},
                           {"sailfish", gcfSailfish}, {"mach3", gcfMach3},
                           {"machinekit", gcfMachinekit}, {"smoothie", gcfSmoothie},
                           {"norvantaos", gcfNorvantaOS}, {"no-extrusion", gcfNoExtrusion})

PLYVEX_ENUM_KEYS_AND_NAMES(GCodeThumbnailsFormat, {"PNG", gtfPNG}, {"JPG", gtfJPG}, {"QOI", gtfQOI},
                           {"BTT_TFT", gtfBTT_TFT}, {"Vx_PNG", gtfVxPNG}, {"ColPic", gtfColPic})

PLYVEX_ENUM_KEYS_AND_NAMES(GapFillTarget, {"everywhere", gftEverywhere},
                           {"topbottom", gftTopBottom}, {"nowhere", gftNowhere})

PLYVEX_ENUM_KEYS_AND_NAMES(InfillPattern, {"concentric", ipConcentric}, {"zig-zag", ipZigZag},
                           {"grid", ipGrid}, {"line", ipLine}, {"cubic", ipCubic},
                           {"triangles", ipTriangles}, {"tri-hexagon", ipTriHexagon},
                           {"gyroid", ipGyroid}, {"honeycomb", ipHoneycomb},
                           {"adaptivecubic", ipAdaptiveCubic}, {"monotonic", ipMonotonic},
                           {"monotonicline", ipMonotonicLine},
                           {"alignedrectilinear", ipAlignedRectilinear},
                           {"3dhoneycomb", ip3DHoneycomb}, {"hilbertcurve", ipHilbertCurve},
                           {"archimedeanchords", ipArchimedeanChords},
                           {"octagramspiral", ipOctagramSpiral}, {"supportcubic", ipSupportCubic},
                           {"lightning", ipLightning}, {"cross", ipCross}, {"cross3d", ipCross3D},
                           {"quarter_cubic", ipQuarterCubic}, {"tetrahedral", ipTetrahedral})

PLYVEX_ENUM_KEYS_AND_NAMES(InternalBridgeFilter, {"disabled", ibfDisabled}, {"limited", ibfLimited},
                           {"nofilter", ibfNoFilter})

PLYVEX_ENUM_KEYS_AND_NAMES(IroningType, {"no ironing", itNoIroning}, {"top", itTopSurfaces},
                           {"topmost", itTopmostOnly}, {"solid", itAllSolid})

PLYVEX_ENUM_KEYS_AND_NAMES(NozzleType, {"undefine", ntUndefine},
                           {"hardened_steel", ntHardenedSteel},
                           {"stainless_steel", ntStainlessSteel}, {"brass", ntBrass})

PLYVEX_ENUM_KEYS(OverhangFanThreshold, {"0%", oftZero}, {"10%", oft10Percent},
                 {"25%", oft25Percent}, {"50%", oft50Percent}, {"75%", oft75Percent},
                 {"95%", oft95Percent})

PLYVEX_ENUM_KEYS_AND_NAMES(PerimeterGeneratorType, {"classic", pgtClassic}, {"arachne", pgtArachne})

PLYVEX_ENUM_KEYS_AND_NAMES(PrintHostType, {"dravolink", htDravoLink},
                           {"dravoconnect", htDravoConnect}, {"octoprint", htOctoPrint},
                           {"duet", htDuet}, {"flashair", htFlashAir}, {"astrobox", htAstroBox},
                           {"repetier", htRepetier}, {"mks", htMKS}, {"obico", htObico},
                           {"flashforge", htFlashforge}, {"simplyprint", htSimplyPrint})

PLYVEX_ENUM_KEYS_AND_NAMES(PrintOrder, {"default", poDefault}, {"as_obj_list", poAsObjectList})

PLYVEX_ENUM_KEYS_AND_NAMES(PrintSequence, {"by layer", psByLayer}, {"by object", psByObject})

PLYVEX_ENUM_KEYS_AND_NAMES(PrinterStructure, {"undefine", psUndefine}, {"corexy", psCoreXY},
                           {"i3", psI3}, {"hbot", psHbot}, {"delta", psDelta})

PLYVEX_ENUM_KEYS_AND_NAMES(PrinterTechnology, {"FFF", ptFFF}, {"SLA", ptSLA})

PLYVEX_ENUM_KEYS(RetractLiftEnforceType, {"All Surfaces", rletAllSurfaces},
                 {"Top Only", rletTopOnly}, {"Bottom Only", rletBottomOnly},
                 {"Top and Bottom", rletTopAndBottom})

PLYVEX_ENUM_KEYS_AND_NAMES(SLADisplayOrientation, {"landscape", sladoLandscape},
                           {"portrait", sladoPortrait})

PLYVEX_ENUM_KEYS_AND_NAMES(SLAMaterialSpeed, {"slow", slamsSlow}, {"fast", slamsFast})

PLYVEX_ENUM_KEYS_AND_NAMES(SLAPillarConnectionMode, {"zigzag", slapcmZigzag},
                           {"cross", slapcmCross}, {"dynamic", slapcmDynamic})

PLYVEX_ENUM_KEYS_AND_NAMES(SeamPosition, {"nearest", spNearest}, {"aligned", spAligned},
                           {"back", spRear}, {"random", spRandom})

PLYVEX_ENUM_KEYS_AND_NAMES(SeamScarfType, {"none", sstNone}, {"external", sstExternal},
                           {"all", sstAll})

PLYVEX_ENUM_KEYS_AND_NAMES(SlicingMode, {"regular", smRegular}, {"even_odd", smEvenOdd},
                           {"close_holes", smCloseHoles})

PLYVEX_ENUM_KEYS_AND_NAMES(SupportMaterialInterfacePattern, {"auto", smipAuto},
                           {"rectilinear", smipRectilinear}, {"concentric", smipConcentric},
                           {"rectilinear_interlaced", smipRectilinearInterlaced},
                           {"grid", smipGrid})

PLYVEX_ENUM_KEYS_AND_NAMES(SupportMaterialPattern, {"default", smpDefault},
                           {"rectilinear", smpRectilinear},
                           {"rectilinear-grid", smpRectilinearGrid}, {"honeycomb", smpHoneycomb},
                           {"lightning", smpLightning}, {"hollow", smpHollow}, {"cross", smpCross},
                           {"gyroid", smpGyroid}, {"triangles", smpTriangles},
                           {"zigzag", smpZigzag})

PLYVEX_ENUM_KEYS_AND_NAMES(SupportMaterialStyle, {"default", smsDefault}, {"grid", smsGrid},
                           {"snug", smsSnug}, {"tree_slim", smsTreeSlim},
                           {"tree_strong", smsTreeStrong}, {"tree_hybrid", smsTreeHybrid},
                           {"organic", smsOrganic})

PLYVEX_ENUM_KEYS_AND_NAMES(SupportType, {"normal(auto)", stNormalAuto}, {"tree(auto)", stTreeAuto},
                           {"normal(manual)", stNormal}, {"tree(manual)", stTree})

PLYVEX_ENUM_KEYS_AND_NAMES(TimelapseType, {"0", tlTraditional}, {"1", tlSmooth})

PLYVEX_ENUM_KEYS_AND_NAMES(WallDirection, {"auto", wdAuto}, {"ccw", wdCounterClockwise},
                           {"cw", wdClockwise})

PLYVEX_ENUM_KEYS_AND_NAMES(WallInfillOrder, {"inner wall/outer wall/infill", wioInnerOuterInfill},
                           {"outer wall/inner wall/infill", wioOuterInnerInfill},
                           {"infill/inner wall/outer wall", wioInfillInnerOuter},
                           {"infill/outer wall/inner wall", wioInfillOuterInner},
                           {"inner-outer-inner wall/infill", wioInnerOuterInnerInfill})

PLYVEX_ENUM_KEYS_AND_NAMES(WallSequence, {"inner wall/outer wall", wsInnerOuter},
                           {"outer wall/inner wall", wsOuterInner},
                           {"inner-outer-inner wall", wsInnerOuterInner})

PLYVEX_ENUM_KEYS(ZHopType, {"Auto Lift", zhtAuto}, {"Normal Lift", zhtNormal},
                 {"Slope Lift", zhtSlope}, {"Spiral Lift", zhtSpiral})

#undef PLYVEX_ENUM_KEYS_AND_NAMES
#undef PLYVEX_ENUM_KEYS

} // namespace Plyvex
