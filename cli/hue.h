#pragma once

// `kestrith hue VALUE [--client DIR] [--scripts DIR] [--png FILE]`: what a
// COLOR= value looks like on this shard, from the client's hues file: the
// number as a script writes it, the hue's name, its 32 colours as #rrggbb,
// and, with --png, the ramp as a picture.

#include "subcommand.h"

#include <QString>

#include <optional>

struct HueRequest
{
    QString value;                  // 0455, 1109, or one of the shard's colour names
    std::optional<QString> client;  // --client; else the remembered folder
    std::optional<QString> scripts; // --scripts; else the remembered folder
    QString png;                    // --png; empty for none
};

using HueCommand = Subcommand<HueRequest>;

// arguments as QCoreApplication::arguments() gives them: the program, "hue", ...
HueCommand parseHueCommand(const QStringList &arguments);

// Status 0 when the hue was shown, 1 when the file holds no such hue (or
// the shard no such name), 2 when there is no hues file to read or the
// picture could not be written.
CommandOutcome runHue(const HueRequest &request);

// The picture --png writes: each of the ramp's colours a band of this
// many pixels, darkest on the left.
constexpr int hueBandWidth = 8;
constexpr int hueBandHeight = 32;
