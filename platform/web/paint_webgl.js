// The browser host's WebGL 2 painter: the picture is a texture of its own
// size, the changed rectangles copied into it straight from the module's
// memory, and drawn into a canvas of the box's own device pixels by the C++'s
// sharp-scaling table (rules.cpp, from display.h's ScaleAxis): for each pixel of
// the box, the two picture pixels of each axis and their blend, given the
// shader as two small integer textures, and for each picture pixel the box
// pixels it reaches, which bound what a changed rectangle draws again.
// A lost context: the 2D painter stands in on a canvas of its own until the
// browser gives the context back.
// Needs: WebGL 2, the module's memory (HEAPU8), Paint2d (paint_2d.js: the
// scaling table, and the stand-in), and Module.canvas of the page.

mergeInto(LibraryManager.library, {
  $PaintWebgl__deps: ['$Paint2d'],
  $PaintWebgl: {
    // Entries of a table texture a row: a box wider than this wraps.
    tableRow: 1024,

    // One axis's table (Paint2d.axis's) with its blend as a table texture's
    // texels: (a, b, weight of b in 256ths, 0) for each box pixel.
    axis: function (from, to) {
      const table = Paint2d.axis(from, to);
      const row = PaintWebgl.tableRow, rows = Math.ceil(to / row);
      const blend = new Uint16Array(row * rows * 4);
      for (let j = 0; j < to; ++j) {
        blend[4 * j] = table.a[j];
        blend[4 * j + 1] = table.b[j];
        blend[4 * j + 2] = table.w[j];
      }
      table.blend = blend;
      table.rows = rows;
      return table;
    },

    // A painter on canvas, or null without WebGL 2 (or, onGpuOnly, where it
    // runs in software). redraw: asks for the whole picture again.
    make: function (canvas, onGpuOnly, redraw) {
      const options = {alpha: false, antialias: false, depth: false, preserveDrawingBuffer: true};
      // Asked of a canvas of its own: a canvas keeps the first kind of
      // context it gives, and the page's may yet be the 2D canvas's.
      if (onGpuOnly) {
        const probe = document.createElement('canvas').getContext('webgl2', options);
        const info = probe && probe.getExtension('WEBGL_debug_renderer_info');
        if (!probe || /swiftshader|llvmpipe|softpipe|software/i.test(
          info && probe.getParameter(info.UNMASKED_RENDERER_WEBGL))) return null;
      }
      const gl = canvas.getContext('webgl2', options);
      if (!gl) return null;
      let program = null, size = null, at = {}, flat = null, xs = null, ys = null;
      let textures = null;
      const vertex = '#version 300 es\n' +
        'void main(){gl_Position=vec4(vec2(gl_VertexID&1,gl_VertexID>>1)*4.-1.,0,1);}';
      // Each pixel of the box mixes four picture pixels by the table's two
      // weights, in whole 256ths and rounded as the window host mixes them.
      const fragment = '#version 300 es\nprecision highp float;precision highp int;' +
        'precision highp usampler2D;uniform sampler2D picture;uniform usampler2D xs,ys;' +
        'uniform int top;out vec4 colour;' +
        'uvec4 entry(usampler2D t,int j){return texelFetch(t,ivec2(j&' +
        (PaintWebgl.tableRow - 1) + ',j>>' + Math.log2(PaintWebgl.tableRow) + '),0);}' +
        'ivec3 at(uint x,uint y){' +
        'return ivec3(round(texelFetch(picture,ivec2(x,y),0).rgb*255.));}' +
        'ivec3 mixed(ivec3 a,ivec3 b,uint w){int v=int(w);return (a*(256-v)+b*v+128)>>8;}' +
        'void main(){' +
        'uvec4 x=entry(xs,int(gl_FragCoord.x)),y=entry(ys,top-int(gl_FragCoord.y));' +
        'ivec3 c=mixed(mixed(at(x.x,y.x),at(x.y,y.x),x.z),' +
        'mixed(at(x.x,y.y),at(x.y,y.y),x.z),y.z);' +
        'colour=vec4(vec3(c)/255.,1);}';
      function make() {
        const shader = (type, source) => {
          const s = gl.createShader(type);
          gl.shaderSource(s, source);
          gl.compileShader(s);
          return s;
        };
        program = gl.createProgram();
        gl.attachShader(program, shader(gl.VERTEX_SHADER, vertex));
        gl.attachShader(program, shader(gl.FRAGMENT_SHADER, fragment));
        gl.linkProgram(program);
        if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return false;
        for (const name of ['picture', 'xs', 'ys', 'top'])
          at[name] = gl.getUniformLocation(program, name);
        textures = [gl.createTexture(), gl.createTexture(), gl.createTexture()];
        for (let unit = 0; unit < 3; ++unit) {
          gl.activeTexture(gl.TEXTURE0 + unit);
          gl.bindTexture(gl.TEXTURE_2D, textures[unit]);
          for (const k of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER])
            gl.texParameteri(gl.TEXTURE_2D, k, gl.NEAREST);
          for (const k of [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T])
            gl.texParameteri(gl.TEXTURE_2D, k, gl.CLAMP_TO_EDGE);
        }
        gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
        gl.useProgram(program);
        gl.uniform1i(at.picture, 0);
        gl.uniform1i(at.xs, 1);
        gl.uniform1i(at.ys, 2);
        size = xs = ys = null;
        return true;
      }
      if (!make()) return null;
      // A table as the texture of its unit.
      const load = (unit, table) => {
        gl.activeTexture(gl.TEXTURE0 + unit);
        gl.pixelStorei(gl.UNPACK_ROW_LENGTH, 0);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA16UI, PaintWebgl.tableRow, table.rows, 0,
                      gl.RGBA_INTEGER, gl.UNSIGNED_SHORT, table.blend);
        gl.activeTexture(gl.TEXTURE0);
      };
      const painter = {
        canvas: canvas,
        draw: function (p, box, rects) {
          if (flat) return flat.draw(p, box, rects);
          gl.activeTexture(gl.TEXTURE0);
          gl.pixelStorei(gl.UNPACK_ROW_LENGTH, p.width);
          if (!size || size[0] !== p.width || size[1] !== p.height) {
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, p.width, p.height, 0, gl.RGBA,
                          gl.UNSIGNED_BYTE, HEAPU8, p.rgba);
            size = [p.width, p.height];
            rects = null;
          } else {
            for (const r of rects || [])
              gl.texSubImage2D(gl.TEXTURE_2D, 0, r[0], r[1], r[2], r[3], gl.RGBA,
                               gl.UNSIGNED_BYTE, HEAPU8, p.rgba + (r[1] * p.width + r[0]) * 4);
          }
          if (canvas.width !== box.w || canvas.height !== box.h) {
            canvas.width = box.w;
            canvas.height = box.h;
            rects = null;
          }
          if (!xs || xs.from !== p.width || xs.to !== box.w) {
            load(1, xs = PaintWebgl.axis(p.width, box.w));
          }
          if (!ys || ys.from !== p.height || ys.to !== box.h) {
            load(2, ys = PaintWebgl.axis(p.height, box.h));
          }
          gl.viewport(0, 0, box.w, box.h);
          gl.uniform1i(at.top, box.h - 1);
          // The drawing buffer is kept between frames: only the box's pixels
          // that the changed rectangles reach are drawn again. A new size of
          // the box or the picture came as no rectangles.
          if (!rects) {
            gl.disable(gl.SCISSOR_TEST);
            gl.drawArrays(gl.TRIANGLES, 0, 3);
            return;
          }
          gl.enable(gl.SCISSOR_TEST);
          for (const r of rects) {
            const x0 = xs.first(r[0]), x1 = xs.last(r[0] + r[2] - 1);
            const y0 = ys.first(r[1]), y1 = ys.last(r[1] + r[3] - 1);
            if (x1 < x0 || y1 < y0) continue;
            gl.scissor(x0, box.h - 1 - y1, x1 - x0 + 1, y1 - y0 + 1);
            gl.drawArrays(gl.TRIANGLES, 0, 3);
          }
        },
      };
      canvas.addEventListener('webglcontextlost', (e) => {
        e.preventDefault();
        const stand = document.createElement('canvas');
        stand.id = canvas.id;
        stand.style.cssText = canvas.style.cssText;
        stand.hidden = canvas.hidden;
        canvas.replaceWith(stand);
        Module.canvas = stand;
        flat = Paint2d.make(stand);
        redraw();
      });
      canvas.addEventListener('webglcontextrestored', () => {
        const stand = flat.canvas;
        flat = null;
        canvas.style.cssText = stand.style.cssText;
        canvas.hidden = stand.hidden;
        stand.replaceWith(canvas);
        Module.canvas = canvas;
        if (!make()) flat = Paint2d.make(stand);
        redraw();
      });
      return painter;
    },
  },
});
