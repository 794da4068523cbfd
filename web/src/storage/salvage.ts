/**
 * The elements of a JSON array text that can be read before the text breaks off or goes bad: each top-level
 * element is cut out and parsed on its own, and the first one that does not parse ends the list. Meant for
 * arrays of objects, whose elements cannot look complete when cut. Gives null when the text does not open an
 * array.
 */
export function leadingArrayElements(text: string): unknown[] | null {
  let index = skipSpace(text, 0);
  if (text[index] !== "[") return null;
  const elements: unknown[] = [];
  let start = index + 1;
  let depth = 1;
  let inString = false;
  for (index += 1; index < text.length; index += 1) {
    const char = text[index];
    if (inString) {
      if (char === "\\") index += 1;
      else if (char === '"') inString = false;
      continue;
    }
    if (char === '"') inString = true;
    else if (char === "{" || char === "[") depth += 1;
    else if (char === "}" || char === "]" || char === ",") {
      if (char !== ",") depth -= 1;
      const endsElement = (char === "," && depth === 1) || depth === 0;
      if (!endsElement) continue;
      const source = text.slice(start, index);
      if (depth === 0 && source.trim() === "") return elements;
      try {
        elements.push(JSON.parse(source));
      } catch {
        return elements;
      }
      if (depth === 0) return elements;
      start = index + 1;
    }
  }
  // The text ends without the array's closing bracket: the last element counts when it is complete by itself.
  const rest = text.slice(start);
  if (rest.trim() !== "") {
    try {
      elements.push(JSON.parse(rest));
    } catch {
      // Cut inside the element.
    }
  }
  return elements;
}

function skipSpace(text: string, from: number): number {
  let index = from;
  while (index < text.length && /\s/.test(text[index])) index += 1;
  return index;
}
