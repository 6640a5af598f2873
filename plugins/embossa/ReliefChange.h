#pragma once
// The records of the relief tool's undo steps: a property change of the
// relief's font configuration, and a placement of the relief on its target.

#include "embossa/FontMeshWrapper.h"

#include <QVector3D>

enum class ReliefChangeKind : int {
    text = 0,
    font = 1,
    fontSize = 2,
    wordSpace = 3,
    lineSpace = 4,
    height = 5,
    distance = 6,
    embossType = 7,
    bold = 8,
    italic = 9,
    none = 10,
};

// The whole configuration at one moment, with the kind of change it belongs to.
struct ReliefChange {
    halverin_kernel::FontConfig config;
    ReliefChangeKind kind = ReliefChangeKind::none;
};

// Where the relief was last embossed: target fixed id, face, point and type
// (-1, -1, origin, -1 when it was not).
struct EmbossPlacement {
    int target = -1;
    int face = -1;
    QVector3D cross;
    int embossType = -1;

    bool operator==(const EmbossPlacement& other) const {
        return target == other.target && face == other.face && cross.x() == other.cross.x() &&
               cross.y() == other.cross.y() && cross.z() == other.cross.z() &&
               embossType == other.embossType;
    }
    bool operator!=(const EmbossPlacement& other) const { return !(*this == other); }
};
