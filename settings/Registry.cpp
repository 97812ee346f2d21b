// placeholder: being written
namespace vx { int RegistryPlaceholder() { return 0; } }
