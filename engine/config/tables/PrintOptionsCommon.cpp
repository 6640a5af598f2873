// Options common to every printer technology.

#include "engine/config/PlaneSettingLimits.hpp"
#include "engine/config/tables/PrintOptionRows.hpp"

namespace Plyvex {

namespace {

constexpr PrintOptionRow common_option_table[] = {
    {
        .key = "printer_technology",
        .type = coEnum,
        .default_text = "FFF",
        .mode = OptionMode::Simple,
        .label = "Printer technology",
        .enumeration = &enumeration_of<PrinterTechnology>,
        .enum_values = {"FFF", "SLA"},
    },
    {
        .key = "printable_area",
        .type = coPoints,
        .default_text = "0x0,200x0,200x200,0x200",
        .min = -farthest_bed_coordinate_setting,
        .max = farthest_bed_coordinate_setting,
        .mode = OptionMode::Advanced,
        .label = "Printable area",
        .tooltip = "Bed outline as a polygon.",
    },
    {
        .key = "bed_exclude_area",
        .type = coPoints,
        .default_text = "0x0",
        .min = -farthest_bed_coordinate_setting,
        .max = farthest_bed_coordinate_setting,
        .mode = OptionMode::Advanced,
        .label = "Bed exclude area",
        .tooltip = "Unprintable area of the XY plane, a polygon written as points in the form "
                   "\"XxY, XxY, ...\".",
        .widget_type = 7,
    },
    {
        .key = "bed_custom_texture",
        .type = coString,
        .default_text = "",
        .mode = OptionMode::Advanced,
        .label = "Bed custom texture",
        .widget_type = 7,
    },
    {
        .key = "bed_custom_model",
        .type = coString,
        .default_text = "",
        .mode = OptionMode::Advanced,
        .label = "Bed custom model",
        .widget_type = 7,
    },
    {
        .key = "elefant_foot_compensation",
        .type = coFloat,
        .default_text = "0",
        .side_text = "mm",
        .min = 0,
        .mode = OptionMode::Advanced,
        .category = "Quality",
        .label = "Elephant foot compensation",
        .tooltip = "Shrinks the initial layer on the build plate.",
    },
    {
        .key = "elefant_foot_compensation_layers",
        .type = coInt,
        .default_text = "1",
        .side_text = "layers",
        .min = 1,
        .mode = OptionMode::Advanced,
        .category = "Quality",
        .label = "Elephant foot compensation layers",
        .tooltip = "The first layer is shrunk by elefant_foot_compensation, the following layers "
                   "linearly less, up to this layer.",
    },
    {
        .key = "layer_height",
        .type = coFloat,
        .default_text = "0.2",
        .side_text = "mm",
        .min = 0,
        .mode = OptionMode::Simple,
        .category = "Quality",
        .label = "Layer height",
    },
    {
        .key = "printable_height",
        .type = coFloat,
        .default_text = "100",
        .side_text = "mm",
        .min = 0,
        .max = 2000,
        .mode = OptionMode::Simple,
        .label = "Printable height",
        .tooltip = "Maximum printable height of the machine.",
    },
    {
        .key = "preferred_orientation",
        .type = coFloat,
        .default_text = "0",
        .side_text = "°",
        .min = -360,
        .max = 360,
        .mode = OptionMode::Advanced,
        .label = "Preferred orientation",
        .tooltip = "Rotation about Z applied automatically when a model is imported.",
    },
    {
        .key = "preset_names",
        .type = coStrings,
        .default_strings = {},
        .mode = OptionMode::Advanced,
        .label = "Printer preset names",
        .tooltip = "Names of presets related to the physical printer",
    },
    {
        .key = "zkl_use_printhost",
        .type = coBool,
        .default_text = "0",
        .mode = OptionMode::Advanced,
        .label = "Use 3rd-party print host",
        .tooltip = "Allow controlling MirelLab's printer through 3rd party print hosts",
        .no_cli = true,
    },
    {
        .key = "print_host",
        .type = coString,
        .default_text = "",
        .mode = OptionMode::Advanced,
        .label = "Hostname, IP or URL",
        .tooltip = "Host name, IP address or URL of the printer host; for a host behind basic "
                   "authentication the user name and password can be written into the URL.",
        .no_cli = true,
    },
    {
        .key = "print_host_webui",
        .type = coString,
        .default_text = "",
        .mode = OptionMode::Advanced,
        .label = "Device UI",
        .tooltip = "URL of the device's user interface when it differs from print_host.",
        .no_cli = true,
    },
    {
        .key = "printhost_apikey",
        .type = coString,
        .default_text = "",
        .mode = OptionMode::Advanced,
        .label = "API Key / Password",
        .tooltip = "API key or password the host requires.",
        .no_cli = true,
    },
    {
        .key = "printhost_port",
        .type = coString,
        .default_text = "",
        .mode = OptionMode::Advanced,
        .label = "Printer",
        .tooltip = "Name of the printer at the host.",
        .widget_type = 4,
        .no_cli = true,
    },
    {
        .key = "printhost_cafile",
        .type = coString,
        .default_text = "",
        .mode = OptionMode::Advanced,
        .label = "HTTPS CA File",
        .tooltip = "Custom CA certificate file (crt or pem) for HTTPS connections; empty means the "
                   "operating system's certificate store.",
        .no_cli = true,
    },
    {
        .key = "printhost_user",
        .type = coString,
        .default_text = "",
        .mode = OptionMode::Advanced,
        .label = "User",
        .no_cli = true,
    },
    {
        .key = "printhost_password",
        .type = coString,
        .default_text = "",
        .mode = OptionMode::Advanced,
        .label = "Password",
        .no_cli = true,
    },
    {
        .key = "printhost_ssl_ignore_revoke",
        .type = coBool,
        .default_text = "0",
        .mode = OptionMode::Advanced,
        .label = "Ignore HTTPS certificate revocation checks",
        .tooltip = "Skips revocation checks when distribution points are missing or offline.",
        .no_cli = true,
    },
    {
        .key = "printhost_authorization_type",
        .type = coEnum,
        .default_text = "key",
        .mode = OptionMode::Advanced,
        .label = "Authorization Type",
        .enumeration = &enumeration_of<AuthorizationType>,
        .enum_values = {"key", "user"},
        .enum_labels = {"API key", "HTTP digest"},
        .no_cli = true,
    },
    {
        .key = "preset_name",
        .type = coString,
        .default_text = "",
        .mode = OptionMode::Simple,
    },
};

} // namespace

std::span<const PrintOptionRow> common_option_rows() {
    return common_option_table;
}

} // namespace Plyvex
