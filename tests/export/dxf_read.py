"""Reads a DXF file with ezdxf, audits it and prints what the tests check as JSON."""
import json
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
msp = doc.modelspace()
counts = {}
for entity in msp:
    counts[entity.dxftype()] = counts.get(entity.dxftype(), 0) + 1
solids = [e for e in msp if e.dxftype() == "SOLID"]
result = {
    "errors": len(auditor.errors),
    "fixes": len(auditor.fixes),
    "counts": counts,
    "insunits": doc.header.get("$INSUNITS"),
    "handseed": doc.header.get("$HANDSEED"),
    "layers": [layer.dxf.name for layer in doc.layers],
    "first_solid": [list(solids[0].dxf.get(f"vtx{i}"))[:2] for i in range(4)] if solids else [],
    "last_solid": [list(solids[-1].dxf.get(f"vtx{i}"))[:2] for i in range(4)] if solids else [],
    "solid_colours": [solids[i].dxf.get("true_color", -1) for i in range(len(solids))],
    "labels": [e.text for e in msp if e.dxftype() == "MTEXT" and e.dxf.layer == "Markers"],
}
print(json.dumps(result))
