// placeholder: being written
namespace vx { int IniFilePlaceholder() { return 0; } }
