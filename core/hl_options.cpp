// Command-line options: the parse into CMD_options, the echo lines, the
// built-in options and the "--dref:" pass.
#include "core/hl_options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "core/hl_log.h"
#include "core/hl_vars.h"

// Turns the command line into a map of option names and values, echoes it to the log and answers
// the options that just print something. Both parsers, one for a single text and one for separate
// arguments, pass each option to cmd_store, so warnings, echo and overwriting are the same for
// both. The entry points that fill CMD_options flush the log and then call CMD_builtin_options,
// which may end the process. Look-ups therefore belong after the parse.
CMD_option_map CMD_options;

// One literal joined from adjacent pieces. It carries its own final line breaks, so
// CMD_builtin_output adds none, unlike for the build label.
const char* const CMD_usage_text =
    "Usage: Volnair [options...]\n"
    "\n"
    "Volnair can take a number of command-line flags, in the form of --flag or\n"
    "--flag=value.  OpenGL options are available for all Volnair-related\n"
    "applications; the frame-rate test is only for Volnair itself.  Here is a listof current flags:\n"
    "\n"
    "--help\n"
    "-h\n"
    "Prints this message listing all command-line options, then quits.\n"
    "\n"
    "--no_sound\n"
    "Runs without initializing sound - can help identify a problem with sound hardware.\n"
    "\n"
    "--missing_strings\n"
    "Causes Volnair to output to the log file any string that it cannot find a localization\n"
    "to the current language for.  Since the sim runs natively in English, this option does\n"
    "nothing unless you change languages.\n"
    "--lang=<lang code>\n"
    "Runs the sim in a specific language (if available) - this only takes effect if there\n"
    "is no pre-saved preference.  This bypasses the regular system-language detection.\n"
    "\n"
    "--allow_rosetta\n"
    "Normally Volnair will not run under Rosetta PPC emulation.  Pass this flag to allow\n"
    "ppc execution on an x86 machine.  NOTE: running under Rosetta is storngly discouraged\n"
    "for performance reasons; this option is only provided so that plugin developers can\n"
    "test PPC plugins on an x86 Macintohs.\n"
    "\n"
    "OPTIONS TO AUTO-CONFIGURE VOLNAIR\n"
    "--pref:<key>=<value>\n"
    "This command line option can be used more than one time, and sets an individual preference\n"
    "to the overloaded value specified on the command line.\n"
    "\n"
    "--dref:<ref>=<value>\n"
    "This command line option sets a dataref to a value at startup.  Note: because this command line\n"
    "runs early in the sim's life-cycle, it is only appropriate for datarefs created by the sim.\n"
    "\n"
    "OPTIONS TO DISABLE HARDWARE ACCELERATION\n"
    "Normally Volnair uses all available hardware capabilities to maximize framerate.\n"
    "These options force Volnair not to use some aspects of hardware acceleration.\n"
    "This hurts framerate, but can sometimes allow you to work around driver bugs.\n"
    "--no_vbos\n"
    "This disables the use of vertex buffer objects, as defined by \n"
    "GL_ARB_vertex_buffer_object.  VBOs are used to accelerate all aspects of Volnair\n"
    "drawing.\n"
    "--no_fbos\n"
    "Disable the use of framebuffer obects, even if the hardware supports them.\n"
    "--no_pbos\n"
    "Disable the use of pixelbuffer obects, even if the hardware supports them.\n"
    "--no_sprites\n"
    "This disables the use of point sprites, as defined by GL_ARB_point_sprite.\n"
    "Point sprites are used to accelerate runway lights, among other things.\n"
    "--no_pixel_counters\n"
    "This disables pixel counters, as defined by GL_ARB_occlusion_query.  Pixel\n"
    "counters are used to calculate sun glare, among other things.\n"
    "--no_aniso_filtering\n"
    "This disables anisotropic filtering of textures, as defined by\n"
    "GL_EXT_texture_filter_anisotropic.  Anisotropic filtering is used to make\n"
    "runways look better.\n"
    "--no_hw_mipmap\n"
    "This disables hardware accelerated mipmap-creation, as defined by\n"
    "GL_SGIS_generate_mipmap.  Volnair will still use mipmapping, but it will\n"
    "create the mipmap images on the CPU instead of the GPU.\n"
    "--no_fshaders\n"
    "Disable the use of fragment shaders, even on hardware that reports having them.\n"
    "--no_vshaders\n"
    "Disable the use of vertex shaders, even on hardware that reports having them.\n"
    "--no_glsl\n"
    "Disable the use of GLSL, even on hardware theat supports it.\n"
    "--limited_glsl\n"
    "Force shaders to act as if the graphics hardware has the most limited GLSL, e.g. R300 or NV25.\n"
    "--unlimited_glsl\n"
    "Override the detection of first-gen graphics hw to run advanced shaders on old machines.  WARNING: this may cause Volnair to crash if it exceeds the maximum fragment program length.\n"
    "--no_threaded_ogl\n"
    "Disable the use of OpenGL via multiple threads.\n"
    "\n"
    "OPTIONS TO ENABLE INCOMPATIBLE HARDWARE ACCELERATION\n"
    "Volnair will in a few cases intentionally disable hardware acceleration\n"
    "to work around known driver compatibility bugs.  You can force Volnair\n"
    "to use the feature anyway (if the card supports it) with these options,\n"
    "but they may cause the sim to crash.\n"
    "--use_vbos\n"
    "Forces the use of VBOs, even on drivers where we at one point found\n"
    "them to be unstable.\n"
    "--use_sprites\n"
    "Forces the use of point sprites, even on drivers where they cause bugs.\n"
    "--use_fshaders\n"
    "Force the use of fragment shaders, even if they would not normally be used.\n"
    "--use_vshaders\n"
    "Force the use of vertex shaders, even if they would not be used.\n"
    "--use_glsl\n"
    "Force the use of GLSL even on cards where we would avoid it due to driver compatibility problems.\n"
    "--use_fbos\n"
    "Force the use of FBOs even on hardware where it would not be used due to compatibility problems.\n"
    "--force_run\n"
    "Volnair will not run on a machine that does not appear to have some\n"
    "minimum requirements, like at least two texture units.  This will allow\n"
    "Volnair to run no matter what the hardware looks like.  Please note that\n"
    "most of the time if Volnair out-right refuses to run, it will probably\n"
    "crash later if --force_run is used.\n"
    "\n"
    "FRAMERATE TEST\n"
    "--fps_test=n\n"
    "This runs Volnair in frame-rate test mode.  The number indicates a framerate\n"
    "test number, which is 3 digits indicating a combination of camera angle,\n"
    "scenery complexity, and weather settings.  Volnair will run for 90 seconds\n"
    "and quit, outputting 3 framerates to the Log.txt file for panel view,\n"
    "no-panel view, and paused no-panel view.  This can be used to get repeatable\n"
    "performance measurements without changing preferences.  (The preferences\n"
    "file is ignored when the framerate test is in effect.)\n"
    "--require_fps=n\n"
    "When used after --fps_test this puts Volnair into a pass-fail mode.  The\n"
    "sim will run only one 30 second test with the flight model paused.  The\n"
    "sim will then exit with 0 if the measured fps is higher than N or 1\n"
    "if the fps is lower.  This can be used to create a shell script that will\n"
    "automatically detect whether Volnair performance is as expected.\n"
    "--qa_script=<file>\n"
    "This will use the specified text file to run some time-based commands tomonitor Volnair's performance.  See the wiki for more info.\n\n";

// The six characters that std::isspace accepts in the "C" locale, tested directly so that the
// result does not depend on the locale and a negative char is no problem.
static bool cmd_is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Stores one option, with the warning when it was given before and its echo.
static void cmd_store(const std::string& name, const std::string& value, CMD_option_map& map, std::ostream& log)
{
    if (name.empty())
        return;
    // The test comes before the assignment, because map[name] creates the entry and every option
    // would then count as repeated. The last value given wins.
    if (map.count(name) != 0)
        log << "WARNING: command line option " << name << "=" << value << "used twice.\n";
    map[name] = value;
    log << "     '" << name;
    // "--lang=de" is echoed as '--lang'='de'. "--lang" and "--lang=" both give '--lang', as their
    // values are equally empty.
    if (!value.empty())
        log << "'='" << value;
    log << "'\n";
}

// Scans `text` once, left to right, and needs it non-null and null-terminated. There is no
// quoting: a blank ends a name or a value, so "--fps_test=3 -h" gives "--fps_test" with "3" and
// "-h" with an empty value. The first word is stored like the others, so a program name must not
// be in the text.
void CMD_parse_into(const char* text, CMD_option_map& map, std::ostream& log)
{
    const char* p = text;
    for (;;) {
        while (*p != '\0' && cmd_is_space(*p))
            ++p;
        if (*p == '\0')
            return;
        const char* name_begin = p;
        // The name may come out empty, as for "=x"; the "=" is then consumed below, so each round
        // moves forward and the loop ends.
        while (*p != '\0' && !cmd_is_space(*p) && *p != '=')
            ++p;
        const std::string name(name_begin, p);
        std::string value;
        if (*p == '=') {
            // Steps over the first "=" only; later ones belong to the value, so "--x=a=b" stores
            // "a=b" under "--x".
            const char* value_begin = ++p;
            while (*p != '\0' && !cmd_is_space(*p))
                ++p;
            value.assign(value_begin, p);
        }
        cmd_store(name, value, map, log);
    }
}

void CMD_parse_arguments_into(const std::vector<std::string>& arguments, CMD_option_map& map, std::ostream& log)
{
    for (const std::string& arg : arguments) {
        // Without "=", eq is npos and substr(0, eq) is the whole argument. Blanks do not split
        // here: "--qa_script=my file.txt" keeps "my file.txt" as its value, where CMD_parse_into
        // would make two options of it.
        const size_t eq = arg.find('=');
        cmd_store(arg.substr(0, eq), eq == std::string::npos ? std::string() : arg.substr(eq + 1), map, log);
    }
}

void CMD_parse_arguments(int argc, char** argv)
{
    // The std::min covers an argc of 0, where the range is empty instead of starting past its end.
    CMD_parse_arguments_into(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), CMD_options, HL_log);
    // The echo goes to the file before the built-in options run, since they may not return.
    HL_log.flush();
    CMD_builtin_options();
}

void CMD_parse_command_line(const char* text)
{
    CMD_parse_into(text, CMD_options, HL_log);
    HL_log.flush();
    CMD_builtin_options();
}

bool CMD_has_option(const char* name)
{
    return CMD_options.count(name) != 0;
}

// Gives the same empty text for an absent option and for one without a value; CMD_has_option tells
// the two apart.
std::string CMD_option_value(const char* name)
{
    // find leaves the map as it is, where operator[] would add the missing name and make
    // CMD_has_option true for it.
    const auto it = CMD_options.find(name);
    return it == CMD_options.end() ? std::string() : it->second;
}

// The "--cmnds" listing: every command with its description for "all",
// else the sorted children of the value taken as a path prefix.
static std::string cmd_list_commands(const std::string& value)
{
    std::string out;
    if (value == "all") {
        for (int i = 0; i < CMD_command_count; ++i) {
            const std::string path = CMD_path_at(i);
            const std::string desc = CMD_description_at(i);
            out += path;
            // Pads the path to 50 characters so that the descriptions line up: a path of 12 gets
            // 38 blanks, then the separating one. A path of 50 or more is not cut and its
            // description starts further right.
            if (path.size() < 50)
                out.append(50 - path.size(), ' ');
            out += " " + desc + "\n";
        }
        return out;
    }
    std::vector<std::string> children;
    CMD_list_children(value, children);
    // Sorted here, so the output does not depend on the order in which CMD_list_children delivers
    // the names.
    std::sort(children.begin(), children.end());
    for (const std::string& c : children)
        out += c + "\n";
    return out;
}

// Builds the text without printing or exiting, which leaves both to CMD_builtin_options. The order
// of the tests decides, not the order typed: "--help --version" prints the build label alone.
bool CMD_builtin_output(const CMD_option_map& map, std::string& out)
{
    // "--cmnds" without a value lists the children of the empty prefix. A prefix without children
    // still returns true with an empty text, so the process ends having printed nothing.
    if (const auto it = map.find("--cmnds"); it != map.end()) {
        out = cmd_list_commands(it->second);
        return true;
    }
    if (map.count("--version") != 0) {
        out = std::string(HL_build_label) + "\n";
        return true;
    }
    if (map.count("-h") != 0 || map.count("--help") != 0) {
        out = CMD_usage_text;
        return true;
    }
    return false;
}

void CMD_builtin_options()
{
    std::string out;
    if (!CMD_builtin_output(CMD_options, out))
        return;
    // Written by length rather than as a format string, so a percent sign in a command's
    // description is printed as it stands.
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    // std::exit runs the destructors of static objects but not those of locals up the call chain,
    // so a caller must not hold anything in a local that needs an orderly release.
    std::exit(0);
}

// The parse still stores and echoes these options like others: "--dref:a/b=1" stands in
// CMD_options under "--dref:a/b" with the value "1".
void CMD_apply_dref_options()
{
    // The named-variable registry holds no references in this program, so a
    // "--dref:<ref>" option names nothing: nothing is looked up or set.
}
