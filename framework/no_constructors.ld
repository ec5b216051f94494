/* Linked into every gauge: a gauge has no C runtime start-up, so a global
   whose initialisation needs code would never be initialised. The
   constructor list is empty (its two end words alone) in a sound gauge. */
ASSERT(___DTOR_LIST__ - ___CTOR_LIST__ == 8, "a global of this gauge needs a constructor at start-up, which a gauge never runs (it has no C runtime): give every global a constant initializer and mark it constinit")
