#include "shapes/TextureProxyLink.h"

#include "shapes/TextureProxy.h"

TextureProxyLink textureProxyLink;

void TextureProxyLink::write(Shape* proxy) const
{
    if (TextureProxy* p = asTextureProxy(proxy))
        p->writeTexCoords();
}
