// placeholder: being written
namespace vx { int BuiltInTextsPlaceholder() { return 0; } }
