// Options common to every printer technology.

#include "engine/config/PrintConfigDefinition.hpp"

#include "engine/config/PrintOptionTableHelpers.hpp"

namespace Plyvex {

// Runs first in the constructor, which then tags everything added here as valid for any
// technology. One pointer serves all blocks: each add() moves it to another definition, and the
// lines up to the next add() fill that one.
void PrintConfigDefinition::init_common_options() {
    ConfigOptionDefinition* def = nullptr;

    def = add("printer_technology", coEnum);
    def->label = "Printer technology";
    def->mode = 0;
    def->enum_keys_map = &enum_keys_map_of(PrinterTechnology{});
    def->enum_values = {"FFF", "SLA"};
    // The default is looked up by its text in the enumeration's key map. A misspelled key throws
    // ConfigurationError while the table is being built, not when the option is first read.
    def->set_default_value(enum_default<PrinterTechnology>("FFF"));

    def = add("printable_area", coPoints);
    def->label = "Printable area";
    def->tooltip = "Bed outline as a polygon.";
    def->mode = 1;
    // A 200 x 200 mm square with one corner at the origin, its corners listed counter-clockwise.
    // The edge from the last point back to the first is implied.
    def->set_default_value(new ConfigOptionPoints{Eigen::Vector2d(0, 0), Eigen::Vector2d(200, 0),
                                                  Eigen::Vector2d(200, 200),
                                                  Eigen::Vector2d(0, 200)});

    def = add("bed_exclude_area", coPoints);
    def->label = "Bed exclude area";
    def->tooltip = "Unprintable area of the XY plane, a polygon written as points in the form "
                   "\"XxY, XxY, ...\".";
    def->widget_type = 7;
    def->mode = 1;
    // A single point encloses no area, so by default nothing is excluded from the bed.
    def->set_default_value(new ConfigOptionPoints{Eigen::Vector2d(0, 0)});

    def = add("bed_custom_texture", coString);
    def->label = "Bed custom texture";
    def->widget_type = 7;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("bed_custom_model", coString);
    def->label = "Bed custom model";
    def->widget_type = 7;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("elefant_foot_compensation", coFloat);
    def->label = "Elephant foot compensation";
    def->category = "Quality";
    def->tooltip = "Shrinks the initial layer on the build plate.";
    def->side_text = "mm";
    def->min = 0;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    def = add("elefant_foot_compensation_layers", coInt);
    def->label = "Elephant foot compensation layers";
    def->category = "Quality";
    def->tooltip = "The first layer is shrunk by elefant_foot_compensation, the following layers "
                   "linearly less, up to this layer.";
    def->side_text = "layers";
    def->min = 1;
    def->mode = 1;
    // Counting starts at the first layer, so 1 shrinks that layer alone. With the compensation
    // itself at 0 by default, raising only this number changes nothing.
    def->set_default_value(new ConfigOptionInt(1));

    def = add("layer_height", coFloat);
    def->label = "Layer height";
    def->category = "Quality";
    def->side_text = "mm";
    // As far as this definition goes, 0 is in range. Options that must be strictly above 0 are the
    // business of option_must_be_positive.
    def->min = 0;
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloat(0.2));

    def = add("printable_height", coFloat);
    def->label = "Printable height";
    def->tooltip = "Maximum printable height of the machine.";
    def->side_text = "mm";
    def->min = 0;
    // Both limits belong to the range: 2000 passes, 2000.1 does not.
    def->max = 2000;
    def->mode = 0;
    def->set_default_value(new ConfigOptionFloat(100));

    def = add("preferred_orientation", coFloat);
    def->label = "Preferred orientation";
    def->tooltip = "Rotation about Z applied automatically when a model is imported.";
    def->side_text = "°";
    // A full turn either way is accepted, so one orientation can be written in two ways: -90 and
    // 270 are both in range and mean the same.
    def->min = -360;
    def->max = 360;
    def->mode = 1;
    def->set_default_value(new ConfigOptionFloat(0));

    // This key is defined again further down, where the mode becomes 1 and a tooltip is added.
    // Edit that block, as the values set here do not last.
    def = add("preset_names", coStrings);
    def->label = "Printer preset names";
    def->mode = 2;
    def->set_default_value(new ConfigOptionStrings());

    def = add("zkl_use_printhost", coBool);
    def->label = "Use 3rd-party print host";
    def->tooltip = "Allow controlling MirelLab's printer through 3rd party print hosts";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 1;
    def->set_default_value(new ConfigOptionBool(false));

    // The URL may carry a user name and password, so treat this value with the same care as
    // printhost_password wherever settings are logged or exported.
    def = add("print_host", coString);
    def->label = "Hostname, IP or URL";
    def->tooltip = "Host name, IP address or URL of the printer host; for a host behind basic "
                   "authentication the user name and password can be written into the URL.";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("print_host_webui", coString);
    def->label = "Device UI";
    def->tooltip = "URL of the device's user interface when it differs from print_host.";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("printhost_apikey", coString);
    def->label = "API Key / Password";
    def->tooltip = "API key or password the host requires.";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    // Whatever the key suggests, the value is the printer's name at the host and not a port
    // number, which is why it is a string.
    def = add("printhost_port", coString);
    def->label = "Printer";
    def->tooltip = "Name of the printer at the host.";
    def->cli = ConfigOptionDefinition::nocli;
    def->widget_type = 4;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("printhost_cafile", coString);
    def->label = "HTTPS CA File";
    def->tooltip = "Custom CA certificate file (crt or pem) for HTTPS connections; empty means the "
                   "operating system's certificate store.";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("printhost_user", coString);
    def->label = "User";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("printhost_password", coString);
    def->label = "Password";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 1;
    def->set_default_value(new ConfigOptionString());

    def = add("printhost_ssl_ignore_revoke", coBool);
    def->label = "Ignore HTTPS certificate revocation checks";
    def->tooltip = "Skips revocation checks when distribution points are missing or offline.";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 1;
    // False keeps the revocation checks on; a host whose distribution points are offline then
    // needs this switched on explicitly.
    def->set_default_value(new ConfigOptionBool(false));

    // Second block for this key: its fields replace those of the first.

    def = add("preset_names", coStrings);
    def->label = "Printer preset names";
    def->tooltip = "Names of presets related to the physical printer";
    def->mode = 1;
    def->set_default_value(new ConfigOptionStrings());

    def = add("printhost_authorization_type", coEnum);
    def->label = "Authorization Type";
    def->cli = ConfigOptionDefinition::nocli;
    def->mode = 1;
    def->enum_keys_map = &enum_keys_map_of(AuthorizationType{});
    // Values and labels are matched by position: "key" is shown as "API key" and "user" as "HTTP
    // digest". Add or reorder entries in both lists together, and keep the values among the texts
    // of the key map.
    def->enum_values = {"key", "user"};
    def->enum_labels = {"API key", "HTTP digest"};
    def->set_default_value(enum_default<AuthorizationType>("key"));

    // Not to be confused with preset_names: this holds one string, that one a list. It has no
    // label or tooltip.
    def = add("preset_name", coString);
    def->mode = 0;
    def->set_default_value(new ConfigOptionString());
}

} // namespace Plyvex
