/*
 * Gives every multiple-choice setting a numeric code through unscoped enumerations, whose names
 * all land directly in the Plyvex namespace. The prefix of each name is therefore what keeps two
 * enumerations from clashing. Codes count up from 0 in the order written, so a name inserted in
 * the middle renumbers those after it, while one appended at the end leaves the stored codes as
 * they are. The underlying type is fixed on each enumeration, which also fixes its size.
 */
#pragma once

// The multiple-choice settings of the engine. The codes are fixed: they are
// stored in configurations and compared across enumerations by number.

#include <cstdint>

namespace Plyvex {

enum AuthorizationType : int32_t { atKeyPassword, atUserPassword };

// Shares the bt prefix with BrimType in the same scope, so neither may reuse a name of the other;
// a btDefault in BrimType would not compile.
enum BedType : int32_t {
    btDefault,
    btCoolPlate,
    btEngineeringPlate,
    btHighTempPlate,
    btTexturedPEIPlate
};

enum BrimType : int32_t {
    btAutoBrim,
    btBrimEars,
    btOuterOnly,
    btInnerOnly,
    btOuterAndInner,
    btNoBrim
};

enum CounterboreHoleBridgingOption : int32_t { chbNone, chbPartiallyBridge, chbSacrificialLayer };

enum DraftShield : int32_t { dsDisabled, dsLimited, dsEnabled };

enum EnsureVerticalShellThickness : int32_t { evstNone, evstCriticalOnly, evstModerate, evstAll };

enum FirstLayerSeq : int32_t { flsAuto, flsCustomize };

enum FuzzySkinType : int32_t { fstNone, fstExternal, fstAll, fstAllWalls };

// Held in one byte, unlike most of its neighbours; the codes run from 0 to 13.
enum GCodeFlavor : uint8_t {
    gcfMarlinLegacy,
    gcfKlipper,
    gcfRepRapFirmware,
    gcfMarlinFirmware,
    gcfRepRapSprinter,
    gcfRepetier,
    gcfTeacup,
    gcfMakerWare,
    gcfSailfish,
    gcfMach3,
    gcfMachinekit,
    gcfSmoothie,
    gcfNorvantaOS,
    gcfNoExtrusion
};

enum GCodeThumbnailsFormat : int32_t { gtfPNG, gtfJPG, gtfQOI, gtfBTT_TFT, gtfVxPNG, gtfColPic };

enum GapFillTarget : int32_t { gftEverywhere, gftTopBottom, gftNowhere };

// 18 and 19 are retired patterns without a key.
enum InfillPattern : int32_t {
    ipConcentric,
    ipZigZag,
    ipGrid,
    ipLine,
    ipCubic,
    ipTriangles,
    ipTriHexagon,
    ipGyroid,
    ipHoneycomb,
    ipAdaptiveCubic,
    ipMonotonic,
    ipMonotonicLine,
    ipAlignedRectilinear,
    ip3DHoneycomb,
    ipHilbertCurve,
    ipArchimedeanChords,
    ipOctagramSpiral,
    ipSupportCubic,
    // The explicit 20 keeps the gap open. Without it this name would become 18 and the four after
    // it would each drop by two, so a stored 21 would no longer mean ipCross.
    ipLightning = 20,
    ipCross,
    ipCross3D,
    ipQuarterCubic,
    ipTetrahedral
};

enum InternalBridgeFilter : int32_t { ibfDisabled, ibfLimited, ibfNoFilter };

enum IroningType : int32_t { itNoIroning, itTopSurfaces, itTopmostOnly, itAllSolid };

enum NozzleType : int32_t { ntUndefine, ntHardenedSteel, ntStainlessSteel, ntBrass };

// The codes are positions, not percentages: oft25Percent is 2 and oft95Percent is 5.
enum OverhangFanThreshold : int32_t {
    oftZero,
    oft10Percent,
    oft25Percent,
    oft50Percent,
    oft75Percent,
    oft95Percent
};

enum PerimeterGeneratorType : int32_t { pgtClassic, pgtArachne };

enum PrintHostType : int32_t {
    htDravoLink,
    htDravoConnect,
    htOctoPrint,
    htDuet,
    htFlashAir,
    htAstroBox,
    htRepetier,
    htMKS,
    htObico,
    htFlashforge,
    htSimplyPrint
};

enum PrintOrder : int32_t { poDefault, poAsObjectList };

enum PrintSequence : int32_t { psByLayer, psByObject };

enum PrinterStructure : int32_t { psUndefine, psCoreXY, psI3, psHbot, psDelta };

// ptUnknown and ptAny have no key: they mark option definitions only.
enum PrinterTechnology : uint8_t { ptFFF, ptSLA, ptUnknown, ptAny };

enum RetractLiftEnforceType : int32_t {
    rletAllSurfaces,
    rletTopOnly,
    rletBottomOnly,
    rletTopAndBottom
};

enum SLADisplayOrientation : int32_t { sladoLandscape, sladoPortrait };

enum SLAMaterialSpeed : int32_t { slamsSlow, slamsFast };

enum SLAPillarConnectionMode : int32_t { slapcmZigzag, slapcmCross, slapcmDynamic };

enum SeamPosition : int32_t { spNearest, spAligned, spRear, spRandom };

enum SeamScarfType : int32_t { sstNone, sstExternal, sstAll };

enum SlicingMode : int32_t { smRegular, smEvenOdd, smCloseHoles };

// Codes do not carry over to SupportMaterialPattern: smipGrid is 4, which is smpLightning there.
// Convert by case, not by cast.
enum SupportMaterialInterfacePattern : int32_t {
    smipAuto,
    smipRectilinear,
    smipConcentric,
    smipRectilinearInterlaced,
    smipGrid
};

enum SupportMaterialPattern : int32_t {
    smpDefault,
    smpRectilinear,
    smpRectilinearGrid,
    smpHoneycomb,
    smpLightning,
    smpHollow,
    smpCross,
    smpGyroid,
    smpTriangles,
    smpZigzag
};

enum SupportMaterialStyle : int32_t {
    smsDefault,
    smsGrid,
    smsSnug,
    smsTreeSlim,
    smsTreeStrong,
    smsTreeHybrid,
    smsOrganic
};

// The two automatic kinds come first, as 0 and 1, and the tree kinds are the odd codes 1 and 3.
enum SupportType : int32_t { stNormalAuto, stTreeAuto, stNormal, stTree };

enum TimelapseType : int32_t { tlTraditional, tlSmooth };

enum WallDirection : int32_t { wdAuto, wdCounterClockwise, wdClockwise };

enum WallInfillOrder : int32_t {
    wioInnerOuterInfill,
    wioOuterInnerInfill,
    wioInfillInnerOuter,
    wioInfillOuterInner,
    wioInnerOuterInnerInfill
};

// Agrees with WallInfillOrder only for 0 and 1: wsInnerOuterInner is 2, but 2 there is
// wioInfillInnerOuter and the matching order is 4.
enum WallSequence : int32_t { wsInnerOuter, wsOuterInner, wsInnerOuterInner };

enum ZHopType : int32_t { zhtAuto, zhtNormal, zhtSlope, zhtSpiral };

} // namespace Plyvex
