// placeholder so the module library has a source until its files land
namespace vmod {}
