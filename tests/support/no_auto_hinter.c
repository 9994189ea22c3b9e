// A library that the font measuring tests name in LD_PRELOAD: FreeType's
// auto-hinter cannot be added to a library, as when the memory for it is
// refused, while the library and its other modules start as they do.
#include <dlfcn.h>
#include <string.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

FT_Error FT_Add_Module(FT_Library library, const FT_Module_Class* clazz)
{
    typedef FT_Error (*Add)(FT_Library, const FT_Module_Class*);
    if (strcmp(clazz->module_name, "autofitter") == 0)
        return FT_Err_Out_Of_Memory;
    const Add next = (Add)dlsym(RTLD_NEXT, "FT_Add_Module");
    return next != NULL ? next(library, clazz) : FT_Err_Unimplemented_Feature;
}
