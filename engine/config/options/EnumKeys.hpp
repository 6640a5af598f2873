#pragma once

// Key maps (text to value) and name lists (value to text) of every
// enumeration: the only form in which a choice leaves or enters the engine.
// Lookups are exact and case-sensitive. Enumerations held only by generic
// enumeration vectors have no name list.

#include "engine/config/options/EnumKeysMap.hpp"
#include "engine/config/options/Enumerations.hpp"

namespace Plyvex {

const EnumKeysMap& enum_keys_map_of(AuthorizationType);
const EnumNames& enum_names_of(AuthorizationType);
const EnumKeysMap& enum_keys_map_of(BedType);
const EnumNames& enum_names_of(BedType);
const EnumKeysMap& enum_keys_map_of(BrimType);
const EnumNames& enum_names_of(BrimType);
const EnumKeysMap& enum_keys_map_of(CounterboreHoleBridgingOption);
const EnumNames& enum_names_of(CounterboreHoleBridgingOption);
const EnumKeysMap& enum_keys_map_of(DraftShield);
const EnumNames& enum_names_of(DraftShield);
const EnumKeysMap& enum_keys_map_of(EnsureVerticalShellThickness);
const EnumNames& enum_names_of(EnsureVerticalShellThickness);
const EnumKeysMap& enum_keys_map_of(FirstLayerSeq);
const EnumNames& enum_names_of(FirstLayerSeq);
const EnumKeysMap& enum_keys_map_of(FuzzySkinType);
const EnumNames& enum_names_of(FuzzySkinType);
const EnumKeysMap& enum_keys_map_of(GCodeFlavor);
const EnumNames& enum_names_of(GCodeFlavor);
const EnumKeysMap& enum_keys_map_of(GCodeThumbnailsFormat);
const EnumNames& enum_names_of(GCodeThumbnailsFormat);
const EnumKeysMap& enum_keys_map_of(GapFillTarget);
const EnumNames& enum_names_of(GapFillTarget);
const EnumKeysMap& enum_keys_map_of(InfillPattern);
const EnumNames& enum_names_of(InfillPattern);
const EnumKeysMap& enum_keys_map_of(InternalBridgeFilter);
const EnumNames& enum_names_of(InternalBridgeFilter);
const EnumKeysMap& enum_keys_map_of(IroningType);
const EnumNames& enum_names_of(IroningType);
const EnumKeysMap& enum_keys_map_of(NozzleType);
const EnumNames& enum_names_of(NozzleType);
const EnumKeysMap& enum_keys_map_of(OverhangFanThreshold);
const EnumKeysMap& enum_keys_map_of(PerimeterGeneratorType);
const EnumNames& enum_names_of(PerimeterGeneratorType);
const EnumKeysMap& enum_keys_map_of(PrintHostType);
const EnumNames& enum_names_of(PrintHostType);
const EnumKeysMap& enum_keys_map_of(PrintOrder);
const EnumNames& enum_names_of(PrintOrder);
const EnumKeysMap& enum_keys_map_of(PrintSequence);
const EnumNames& enum_names_of(PrintSequence);
const EnumKeysMap& enum_keys_map_of(PrinterStructure);
const EnumNames& enum_names_of(PrinterStructure);
const EnumKeysMap& enum_keys_map_of(PrinterTechnology);
const EnumNames& enum_names_of(PrinterTechnology);
const EnumKeysMap& enum_keys_map_of(RetractLiftEnforceType);
const EnumKeysMap& enum_keys_map_of(SLADisplayOrientation);
const EnumNames& enum_names_of(SLADisplayOrientation);
const EnumKeysMap& enum_keys_map_of(SLAMaterialSpeed);
const EnumNames& enum_names_of(SLAMaterialSpeed);
const EnumKeysMap& enum_keys_map_of(SLAPillarConnectionMode);
const EnumNames& enum_names_of(SLAPillarConnectionMode);
const EnumKeysMap& enum_keys_map_of(SeamPosition);
const EnumNames& enum_names_of(SeamPosition);
const EnumKeysMap& enum_keys_map_of(SeamScarfType);
const EnumNames& enum_names_of(SeamScarfType);
const EnumKeysMap& enum_keys_map_of(SlicingMode);
const EnumNames& enum_names_of(SlicingMode);
const EnumKeysMap& enum_keys_map_of(SupportMaterialInterfacePattern);
const EnumNames& enum_names_of(SupportMaterialInterfacePattern);
const EnumKeysMap& enum_keys_map_of(SupportMaterialPattern);
const EnumNames& enum_names_of(SupportMaterialPattern);
const EnumKeysMap& enum_keys_map_of(SupportMaterialStyle);
const EnumNames& enum_names_of(SupportMaterialStyle);
const EnumKeysMap& enum_keys_map_of(SupportType);
const EnumNames& enum_names_of(SupportType);
const EnumKeysMap& enum_keys_map_of(TimelapseType);
const EnumNames& enum_names_of(TimelapseType);
const EnumKeysMap& enum_keys_map_of(WallDirection);
const EnumNames& enum_names_of(WallDirection);
const EnumKeysMap& enum_keys_map_of(WallInfillOrder);
const EnumNames& enum_names_of(WallInfillOrder);
const EnumKeysMap& enum_keys_map_of(WallSequence);
const EnumNames& enum_names_of(WallSequence);
const EnumKeysMap& enum_keys_map_of(ZHopType);

} // namespace Plyvex
