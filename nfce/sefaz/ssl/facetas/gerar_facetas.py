#!/usr/bin/env python3
"""Generates the facet checks of the shipped schemas as C++ tables.

For each schema set and root file it reads the root's include/import closure,
translates the facets of string types it can translate exactly (xs:pattern,
xs:enumeration, xs:length/minLength/maxLength) into DFAs over the Latin-1 code
points (any code point above U+00FF is refused, so the caller validates again
with the full schema), and emits:
  - the files of the closure with their hash, and for each file the byte
    ranges of the facet elements taken out of the schema libxml2 parses, with
    the xs:unique constraints the walk checks itself;
  - a table from element/attribute path to the checks that apply there.
A construct not handled exactly leaves its facets in the schema (or, for a
construct the path table cannot follow, the whole root is not generated).
"""
import hashlib
import io
import os
import random
import re
import sys
import xml.etree.ElementTree as ET

XS = 'http://www.w3.org/2001/XMLSchema'
ALFA = 256  # Latin-1; anything above is refused at run time
MAX_ESTADOS = 6000


class NaoTraduzivel(Exception):
    pass


# ---------------------------------------------------------------- regex ----

class Rx:
    """Parser of the XSD regular expressions the published schemas use."""

    ESCAPES_SIMPLES = {'n': 0x0A, 'r': 0x0D, 't': 0x09}
    METACHARS = set('\\|.-^?*+{}()[]')

    def __init__(self, texto):
        self.t = texto
        self.i = 0

    def fim(self):
        return self.i >= len(self.t)

    def ver(self):
        return self.t[self.i] if not self.fim() else None

    def tomar(self):
        c = self.t[self.i]
        self.i += 1
        return c

    def analisar(self):
        no = self.alternativa()
        if not self.fim():
            raise NaoTraduzivel('sobra em %r' % self.t)
        return no

    def alternativa(self):
        ramos = [self.ramo()]
        while self.ver() == '|':
            self.tomar()
            ramos.append(self.ramo())
        return ('alt', ramos) if len(ramos) > 1 else ramos[0]

    def ramo(self):
        pecas = []
        while not self.fim() and self.ver() not in '|)':
            pecas.append(self.peca())
        return ('seq', pecas)

    def peca(self):
        atomo = self.atomo()
        c = self.ver()
        if c == '?':
            self.tomar()
            return ('rep', atomo, 0, 1)
        if c == '*':
            self.tomar()
            return ('rep', atomo, 0, None)
        if c == '+':
            self.tomar()
            return ('rep', atomo, 1, None)
        if c == '{':
            self.tomar()
            m = re.match(r'(\d+)(,(\d*))?\}', self.t[self.i:])
            if not m:
                raise NaoTraduzivel('quantificador')
            self.i += m.end()
            n = int(m.group(1))
            if m.group(2) is None:
                mx = n
            elif m.group(3) == '':
                mx = None
            else:
                mx = int(m.group(3))
                if mx < n:
                    raise NaoTraduzivel('quantificador invertido')
            if n > 200 or (mx or 0) > 200:
                raise NaoTraduzivel('repeticao grande')
            return ('rep', atomo, n, mx)
        return atomo

    def atomo(self):
        c = self.tomar()
        if c == '(':
            no = self.alternativa()
            if self.fim() or self.tomar() != ')':
                raise NaoTraduzivel('grupo aberto')
            return no
        if c == '[':
            return ('cls', self.classe())
        if c == '.':
            return ('cls', frozenset(x for x in range(ALFA) if x not in (0x0A, 0x0D)), True)
        if c == '\\':
            return ('cls', self.escape(fora=True))
        if c in '?*+{}()|]^$':
            raise NaoTraduzivel('metacaractere %r' % c)
        return ('cls', frozenset([ord(c)]) if ord(c) < ALFA else frozenset())

    def escape(self, fora):
        if self.fim():
            raise NaoTraduzivel('escape no fim')
        c = self.tomar()
        if c in self.ESCAPES_SIMPLES:
            return frozenset([self.ESCAPES_SIMPLES[c]])
        if c in self.METACHARS:
            return frozenset([ord(c)])
        if c == 'd':  # Nd within Latin-1 is the ASCII digits
            return frozenset(range(0x30, 0x3A))
        if c == 's':
            return frozenset([0x20, 0x09, 0x0A, 0x0D])
        raise NaoTraduzivel('escape \\%s' % c)

    def classe(self):
        negada = False
        if self.ver() == '^':
            self.tomar()
            negada = True
        conj = set()
        primeiro = True
        while True:
            if self.fim():
                raise NaoTraduzivel('classe aberta')
            c = self.ver()
            if c == ']' and not primeiro:
                self.tomar()
                break
            if c == '[':
                raise NaoTraduzivel('classe aninhada')
            if c == '-' and not primeiro:
                # '-' is literal only as the last character
                self.tomar()
                if self.ver() == '[':
                    raise NaoTraduzivel('subtracao de classe')
                if self.ver() != ']':
                    raise NaoTraduzivel('hifen no meio')
                conj.add(ord('-'))
                continue
            ini = self.char_classe()
            if isinstance(ini, frozenset):
                conj |= ini
                primeiro = False
                continue
            if self.ver() == '-' and self.i + 1 < len(self.t) and self.t[self.i + 1] not in '][':
                self.tomar()
                fim = self.char_classe()
                if isinstance(fim, frozenset):
                    raise NaoTraduzivel('faixa com escape de classe')
                if fim < ini:
                    raise NaoTraduzivel('faixa invertida')
                conj |= set(range(ini, min(fim, ALFA - 1) + 1)) if ini < ALFA else set()
                if fim >= ALFA:
                    self.alem = True
            else:
                if ini < ALFA:
                    conj.add(ini)
            primeiro = False
        if negada:
            return frozenset(x for x in range(ALFA) if x not in conj)
        return frozenset(conj)

    def char_classe(self):
        c = self.tomar()
        if c == '\\':
            s = self.escape(fora=False)
            if len(s) == 1 and self.t[self.i - 1] not in 'ds':
                return next(iter(s))
            return s
        if c == '[':
            raise NaoTraduzivel('[ na classe')
        return ord(c)


class Nfa:
    def __init__(self):
        self.eps = []
        self.arc = []  # state -> list of (charset, dest)

    def novo(self):
        self.eps.append([])
        self.arc.append([])
        return len(self.eps) - 1

    def construir(self, no):
        tipo = no[0]
        if tipo == 'cls':
            a, b = self.novo(), self.novo()
            self.arc[a].append((no[1], b))
            return a, b
        if tipo == 'seq':
            a = self.novo()
            cur = a
            for p in no[1]:
                s, e = self.construir(p)
                self.eps[cur].append(s)
                cur = e
            return a, cur
        if tipo == 'alt':
            a, b = self.novo(), self.novo()
            for r in no[1]:
                s, e = self.construir(r)
                self.eps[a].append(s)
                self.eps[e].append(b)
            return a, b
        if tipo == 'rep':
            _, sub, n, mx = no
            a = self.novo()
            cur = a
            for _ in range(n):
                s, e = self.construir(sub)
                self.eps[cur].append(s)
                cur = e
            if mx is None:
                s, e = self.construir(sub)
                fim = self.novo()
                self.eps[cur].append(s)
                self.eps[cur].append(fim)
                self.eps[e].append(s)
                self.eps[e].append(fim)
                return a, fim
            fim = self.novo()
            for _ in range(mx - n):
                s, e = self.construir(sub)
                self.eps[cur].append(s)
                self.eps[cur].append(fim)
                cur = e
            self.eps[cur].append(fim)
            return a, fim
        raise AssertionError(tipo)

    def fecho(self, estados):
        pilha = list(estados)
        vistos = set(estados)
        while pilha:
            s = pilha.pop()
            for d in self.eps[s]:
                if d not in vistos:
                    vistos.add(d)
                    pilha.append(d)
        return frozenset(vistos)


def literal(valor):
    """An enumeration value: exactly its characters (one above Latin-1 matches nothing)."""
    return ('seq', [('cls', frozenset([ord(c)]) if ord(c) < ALFA else frozenset()) for c in valor])


def classes(assinatura):
    """Code points of one signature form one class: each code point's class
    and one representative per class, in the order of their first member."""
    grupos = {}
    for x in range(ALFA):
        grupos.setdefault(assinatura(x), []).append(x)
    classe_de = [0] * ALFA
    representantes = []
    for i, (_, membros) in enumerate(sorted(grupos.items(), key=lambda kv: kv[1][0])):
        for x in membros:
            classe_de[x] = i
        representantes.append(membros[0])
    return classe_de, representantes


def alcancaveis(inicio, representantes, passo, motivo):
    """The states reachable from `inicio`, numbered in the order found, and
    their transitions by class (-1 where `passo` gives None)."""
    ids = {inicio: 0}
    ordem = [inicio]
    trans = []
    k = 0
    while k < len(ordem):
        atual = ordem[k]
        k += 1
        linha = []
        for rep in representantes:
            dest = passo(atual, rep)
            if dest is None:
                linha.append(-1)
                continue
            if dest not in ids:
                if len(ordem) >= MAX_ESTADOS:
                    raise NaoTraduzivel(motivo)
                ids[dest] = len(ordem)
                ordem.append(dest)
            linha.append(ids[dest])
        trans.append(linha)
    return ordem, trans


def dfa_de(padroes):
    """One DFA accepting what any of the patterns (one derivation step) accepts."""
    return dfa_das_arvores([Rx(p).analisar() for p in padroes])


def dfa_das_arvores(arvores):
    nfa = Nfa()
    inicio = nfa.novo()
    finais = set()
    for a in arvores:
        s, e = nfa.construir(a)
        nfa.eps[inicio].append(s)
        finais.add(e)
    # Code points that behave alike form one class.
    conjuntos = sorted({cs for arcs in nfa.arc for cs, _ in arcs}, key=lambda c: sorted(c))
    classe_de, representantes = classes(lambda x: tuple(x in cs for cs in conjuntos))

    def passo(atual, rep):
        dest = {d for s in atual for cs, d in nfa.arc[s] if rep in cs}
        return nfa.fecho(dest) if dest else None

    ordem, trans = alcancaveis(nfa.fecho([inicio]), representantes, passo, 'automato grande')
    aceita = [bool(s & finais) for s in ordem]
    return minimizar(classe_de, trans, aceita)


def produto(dfas):
    """One DFA accepting what all of the given ones accept, with the tightest
    of their length bounds: the walk runs one automaton per value."""
    classe_de, representantes = classes(lambda x: tuple(d['classe'][x] for d in dfas))

    def passo(atual, rep):
        dest = tuple(d['trans'][s][d['classe'][rep]] for d, s in zip(dfas, atual))
        return None if any(x < 0 for x in dest) else dest

    ordem, trans = alcancaveis(tuple(0 for _ in dfas), representantes, passo, 'produto grande')
    aceita = [all(d['aceita'][s] for d, s in zip(dfas, st)) for st in ordem]
    r = minimizar(classe_de, trans, aceita)
    maximos = [d['max'] for d in dfas if d.get('max') is not None]
    r['min'] = max([d.get('min', 0) for d in dfas] + [0])
    r['max'] = min(maximos) if maximos else None
    return r


def minimizar(classe_de, trans, aceita):
    n = len(trans)
    bloco = [1 if a else 0 for a in aceita]
    while True:
        chaves = {}
        novo = []
        for s in range(n):
            ch = (bloco[s],) + tuple(bloco[d] if d >= 0 else -1 for d in trans[s])
            novo.append(chaves.setdefault(ch, len(chaves)))
        if len(chaves) == len(set(bloco)):
            break
        bloco = novo
    # Renumber so the start state stays 0.
    mapa = {}
    for s in range(n):
        mapa.setdefault(bloco[s], None)
    ordem = []
    vistos = {}
    for s in range(n):
        if bloco[s] not in vistos:
            vistos[bloco[s]] = len(ordem)
            ordem.append(s)
    t2 = [[vistos[bloco[d]] if d >= 0 else -1 for d in trans[s]] for s in ordem]
    a2 = [aceita[s] for s in ordem]
    return {'classe': classe_de, 'trans': t2, 'aceita': a2}


def exemplos(dfa, semente, quantos=6):
    """A few accepted strings, walked at random (for the differential test)."""
    rnd = random.Random(semente)
    membros = {}
    for x, c in enumerate(dfa['classe']):
        if 0x20 <= x or x in (0x09, 0x0A, 0x0D):
            membros.setdefault(c, []).append(x)
    # distance to acceptance, to steer the walk
    n = len(dfa['trans'])
    dist = [0 if a else None for a in dfa['aceita']]
    mudou = True
    while mudou:
        mudou = False
        for s in range(n):
            for c, d in enumerate(dfa['trans'][s]):
                if d >= 0 and dist[d] is not None and c in membros:
                    if dist[s] is None or dist[d] + 1 < dist[s]:
                        dist[s] = dist[d] + 1
                        mudou = True
    saida = []
    if dist[0] is None:
        return saida
    for _ in range(quantos):
        s, txt = 0, []
        for _passo in range(400):
            if dfa['aceita'][s] and (rnd.random() < 0.15 or len(txt) > 300):
                break
            opcoes = [(c, d) for c, d in enumerate(dfa['trans'][s]) if d >= 0 and dist[d] is not None and c in membros]
            if not opcoes:
                break
            if len(txt) > 200:
                opcoes = [min(opcoes, key=lambda cd: dist[cd[1]])]
            c, d = rnd.choice(opcoes)
            txt.append(chr(rnd.choice(membros[c])))
            s = d
        while not dfa['aceita'][s]:
            c, d = min(((c, d) for c, d in enumerate(dfa['trans'][s]) if d >= 0 and dist[d] is not None and c in membros),
                       key=lambda cd: dist[cd[1]])
            txt.append(chr(membros[c][0]))
            s = d
        saida.append(''.join(txt))
    return sorted(set(saida))


# --------------------------------------------------------------- schema ----

def ler_com_ns(caminho):
    """Parses a schema file, attaching to each element its namespace map."""
    elementos = []
    pilha_ns = [{}]
    pendentes = {}
    raiz = None
    for ev, obj in ET.iterparse(caminho, events=('start-ns', 'start', 'end')):
        if ev == 'start-ns':
            pendentes[obj[0]] = obj[1]
        elif ev == 'start':
            m = dict(pilha_ns[-1])
            m.update(pendentes)
            pendentes = {}
            pilha_ns.append(m)
            obj.attrib['{kestro}ns'] = m
            if raiz is None:
                raiz = obj
            elementos.append(obj)
        else:
            pilha_ns.pop()
    return raiz


def q(tag):
    return '{%s}%s' % (XS, tag)


FACETAS = ('pattern', 'enumeration', 'length', 'minLength', 'maxLength')


def facetas_do_passo(r):
    """The facets of one restriction step the checks cover."""
    f = {'padroes': [p.get('value') for p in filhos(r, 'pattern')],
         'enumeracao': [e.get('value') for e in filhos(r, 'enumeration')],
         'min': None, 'max': None,
         'elementos': [el for el in r if el.tag in {q(t) for t in FACETAS}]}
    for el in filhos(r, 'length'):
        f['min'] = f['max'] = int(el.get('value'))
    for el in filhos(r, 'minLength'):
        f['min'] = int(el.get('value'))
    for el in filhos(r, 'maxLength'):
        f['max'] = int(el.get('value'))
    return f


def filhos(el, tag):
    return [c for c in el if c.tag == q(tag)]


class Arquivo:
    def __init__(self, pasta, nome):
        self.nome = nome
        self.bytes = open(os.path.join(pasta, nome), 'rb').read()
        self.raiz = ler_com_ns(os.path.join(pasta, nome))
        self.alvo = self.raiz.get('targetNamespace', '')
        self.elem_qual = self.raiz.get('elementFormDefault') == 'qualified'
        self.attr_qual = self.raiz.get('attributeFormDefault') == 'qualified'
        self.camaleao = False
        for i, el in enumerate(self.raiz.iter()):
            el.attrib['{kestro}arq'] = self
            el.attrib['{kestro}ord'] = (nome, i)


def resolver(el, qname):
    m = el.attrib['{kestro}ns']
    if ':' in qname:
        p, local = qname.split(':', 1)
        if p not in m:
            raise NaoTraduzivel('prefixo %s' % p)
        return (m[p], local)
    ns = m.get('', '')
    a = el.attrib['{kestro}arq']
    if not ns and a.camaleao:
        ns = a.alvo
    return (ns, qname)


class Conjunto:
    def __init__(self, pasta, raiz):
        self.pasta = pasta
        self.arquivos = {}
        self.carregar(raiz)
        proibidos = ['list', 'union', 'any', 'anyAttribute', 'group', 'attributeGroup', 'all',
                     'complexContent', 'redefine', 'override']
        for a in self.arquivos.values():
            for el in a.raiz.iter():
                if el.tag.startswith('{%s}' % XS):
                    local = el.tag.split('}')[1]
                    if local in proibidos:
                        raise NaoTraduzivel('%s em %s' % (local, a.nome))
                    if local == 'simpleContent' and filhos(el, 'restriction'):
                        raise NaoTraduzivel('simpleContent/restriction')
                    if 'substitutionGroup' in el.attrib or el.get('mixed') == 'true':
                        raise NaoTraduzivel('substitutionGroup/mixed')
        self.simples, self.complexos, self.elementos, self.atributos = {}, {}, {}, {}
        # Constraints a keyref names stay in the schema.
        self.referidos = {el.get('refer', '').split(':')[-1] for a in self.arquivos.values()
                          for el in a.raiz.iter(q('keyref'))}
        for a in self.arquivos.values():
            for el in a.raiz:
                nome = el.get('name')
                chave = (a.alvo, nome)
                destino = {q('simpleType'): self.simples, q('complexType'): self.complexos,
                           q('element'): self.elementos, q('attribute'): self.atributos}.get(el.tag)
                if destino is not None:
                    if chave in destino:
                        raise NaoTraduzivel('nome repetido %s' % (chave,))
                    destino[chave] = el

    def carregar(self, nome, alvo_incluidor=None):
        if nome in self.arquivos:
            return
        if '/' in nome or '\\' in nome:
            raise NaoTraduzivel('arquivo fora da pasta: %s' % nome)
        a = Arquivo(self.pasta, nome)
        if not a.alvo and alvo_incluidor:
            # An included schema without a namespace takes the includer's.
            a.alvo = alvo_incluidor
            a.camaleao = True
        self.arquivos[nome] = a
        for el in a.raiz:
            if el.tag in (q('include'), q('import')):
                loc = el.get('schemaLocation')
                if not loc:
                    raise NaoTraduzivel('import sem local')
                self.carregar(loc, a.alvo if el.tag == q('include') else None)

    # Simple types: the chain of restriction steps up to a built-in type.
    def cadeia(self, st):
        """Returns (steps, builtin, whitespace) for an xs:simpleType element."""
        passos = []
        ws = None
        atual = st
        while True:
            r = filhos(atual, 'restriction')
            if len(r) != 1:
                raise NaoTraduzivel('simpleType sem restriction')
            r = r[0]
            w = filhos(r, 'whiteSpace')
            if w and ws is None:
                ws = w[0].get('value')
            f = facetas_do_passo(r)
            if f['elementos']:
                passos.append((r, f, f['elementos']))
            base = r.get('base')
            if base is None:
                inl = filhos(r, 'simpleType')
                if len(inl) != 1:
                    raise NaoTraduzivel('restriction sem base')
                atual = inl[0]
                continue
            ns, local = resolver(r, base)
            if ns == XS:
                if ws is None:
                    ws = {'string': 'preserve', 'normalizedString': 'replace'}.get(local, 'collapse')
                return passos, local, ws
            if (ns, local) not in self.simples:
                raise NaoTraduzivel('tipo base %s' % local)
            atual = self.simples[(ns, local)]


class Gerador:
    def __init__(self, conj):
        self.c = conj
        self.dfas = []          # list of dfa dicts
        self.dfa_de_passo = {}  # id(restriction el) -> dfa indexes or None
        self.tipos_simples = [el for a in conj.arquivos.values() for el in a.raiz.iter()
                              if el.tag == q('simpleType')]
        self.cadeias = {}
        for st in self.tipos_simples:
            try:
                self.cadeias[id(st)] = self.c.cadeia(st)
            except NaoTraduzivel:
                self.cadeias[id(st)] = None
        # A step is taken out of the schema only when every type built on it
        # is checked here in full.
        gerado = {}
        for st in self.tipos_simples:
            ch = self.cadeias[id(st)]
            ok = ch is not None and ch[2] == 'preserve'
            if ok:
                for r, f, _ in ch[0]:
                    if self.dfa_passo(r, f) is None:
                        ok = False
            gerado[id(st)] = ok
        self.removidos = {}
        bloqueados = set()
        for st in self.tipos_simples:
            ch = self.cadeias[id(st)]
            passos = ch[0] if ch else self.passos_brutos(st)
            for r, _, _ in passos:
                if not gerado[id(st)]:
                    bloqueados.add(id(r))
        for st in self.tipos_simples:
            ch = self.cadeias[id(st)]
            if ch and gerado[id(st)]:
                for r, _, els in ch[0]:
                    if id(r) not in bloqueados:
                        self.removidos[id(r)] = els
        self.unicos_removidos = set()
        self.estados = []
        self.chave_estado = {}
        self.checks = []
        self.chave_check = {}
        self.produtos = []

    def passos_brutos(self, st):
        return [(r, None, None) for r in st.iter(q('restriction')) if facetas_do_passo(r)['elementos']]

    def dfa_passo(self, r, f):
        """The DFAs of one step, one per kind of facet: its patterns (any of
        them), its enumeration (any value, exactly), its length bounds."""
        if id(r) not in self.dfa_de_passo:
            try:
                novos = []
                if f['padroes']:
                    novos.append(dict(dfa_de(f['padroes']), padroes=f['padroes']))
                if f['enumeracao']:
                    novos.append(dict(dfa_das_arvores([literal(v) for v in f['enumeracao']]),
                                      enumeracao=f['enumeracao']))
                if f['min'] is not None or f['max'] is not None:
                    novos.append(dict(dfa_das_arvores([('rep', ('cls', frozenset(range(ALFA))), 0, None)]),
                                      min=f['min'] or 0, max=f['max']))
                self.dfa_de_passo[id(r)] = tuple(range(len(self.dfas), len(self.dfas) + len(novos)))
                self.dfas.extend(novos)
            except NaoTraduzivel:
                self.dfa_de_passo[id(r)] = None
        return self.dfa_de_passo[id(r)]

    def check_simples(self, st):
        """The DFAs the walk runs for a value of the simple type st."""
        ch = self.cadeias[id(st)]
        if not ch:
            return frozenset()
        return frozenset(d for r, _, _ in ch[0] if id(r) in self.removidos for d in self.dfa_de_passo[id(r)])

    def tipo_ref(self, el, qname):
        ns, local = resolver(el, qname)
        if ns == XS:
            return ('builtin', local)
        if (ns, local) in self.c.simples:
            return ('simples', self.c.simples[(ns, local)])
        if (ns, local) in self.c.complexos:
            return ('complexo', self.c.complexos[(ns, local)])
        raise NaoTraduzivel('tipo %s' % local)

    def tipo_do_elemento(self, el):
        if el.get('type'):
            return self.tipo_ref(el, el.get('type'))
        s = filhos(el, 'simpleType')
        if s:
            return ('simples', s[0])
        c = filhos(el, 'complexType')
        if c:
            return ('complexo', c[0])
        return ('qualquer', None)

    def decl_elemento(self, el, global_):
        if el.get('ref'):
            ch = resolver(el, el.get('ref'))
            if ch not in self.c.elementos:
                raise NaoTraduzivel('ref %s' % (ch,))
            return self.decl_elemento(self.c.elementos[ch], True)
        a = el.attrib['{kestro}arq']
        qual = global_ or el.get('form', 'qualified' if a.elem_qual else 'unqualified') == 'qualified'
        tipo = self.tipo_do_elemento(el)
        return ((a.alvo if qual else ''), el.get('name')), tipo, self.unicos(el, tipo)

    def string_preservada(self, t):
        if t == ('builtin', 'string'):
            return True
        if t[0] != 'simples':
            return False
        ch = self.cadeias.get(id(t[1]))
        return ch is not None and ch[1] == 'string' and ch[2] == 'preserve'

    def atributos_do_complexo(self, ct):
        corpo = ct
        sc = filhos(ct, 'simpleContent')
        if sc:
            corpo = filhos(sc[0], 'extension')[0]
        return [self.decl_atributo(p, False) for p in corpo if p.tag == q('attribute') and p.get('use') != 'prohibited']

    def unicos(self, decl, tipo):
        """The attributes a uniqueness constraint of the declaration asks
        distinct among its child elements, where the walk can check it
        exactly: selector "./*", one field "@name", and that attribute a
        preserved string wherever a child declares it (distinct texts are
        then distinct values)."""
        nomes = set()
        for u in filhos(decl, 'unique'):
            sel = filhos(u, 'selector')
            campos = filhos(u, 'field')
            m = re.fullmatch(r'@([A-Za-z_][\w.-]*)', campos[0].get('xpath', '').strip()) if len(campos) == 1 else None
            if len(sel) != 1 or sel[0].get('xpath', '').strip() not in ('./*', '*') or not m or tipo[0] != 'complexo':
                continue
            if u.get('name') in self.c.referidos:
                continue
            attr = ('', m.group(1))
            ok = True
            filhos_decl = {}
            self.particulas([p for p in tipo[1] if p.tag in (q('sequence'), q('choice'))], filhos_decl, so_tipos=True)
            for t in filhos_decl.values():
                if t[0] != 'complexo':
                    continue
                for nome, ta in self.atributos_do_complexo(t[1]):
                    if nome == attr and not self.string_preservada(ta):
                        ok = False
            if ok:
                nomes.add(m.group(1))
                self.unicos_removidos.add(id(u))
        return tuple(sorted(nomes))

    def decl_atributo(self, el, global_):
        if el.get('ref'):
            ch = resolver(el, el.get('ref'))
            if ch not in self.c.atributos:
                raise NaoTraduzivel('ref atributo %s' % (ch,))
            return self.decl_atributo(self.c.atributos[ch], True)
        a = el.attrib['{kestro}arq']
        qual = global_ or el.get('form', 'qualified' if a.attr_qual else 'unqualified') == 'qualified'
        if el.get('type'):
            t = self.tipo_ref(el, el.get('type'))
        elif filhos(el, 'simpleType'):
            t = ('simples', filhos(el, 'simpleType')[0])
        else:
            t = ('builtin', 'anySimpleType')
        return ((a.alvo if qual else ''), el.get('name')), t

    def particulas(self, grupo, saida, so_tipos=False):
        for p in grupo:
            if p.tag == q('element'):
                if so_tipos:
                    el = self.c.elementos[resolver(p, p.get('ref'))] if p.get('ref') else p
                    saida[id(el)] = self.tipo_do_elemento(el)
                    continue
                nome, tipo, unicos = self.decl_elemento(p, False)
                saida.setdefault(nome, set()).add(self.chave_tipo(tipo, unicos))
            elif p.tag in (q('sequence'), q('choice')):
                self.particulas(p, saida, so_tipos)
            elif p.tag == q('annotation'):
                pass
            else:
                raise NaoTraduzivel('particula %s' % p.tag)

    def chave_tipo(self, tipo, unicos=()):
        # Stable across runs, so the output is the same for the same files.
        ch = (tipo[0], tipo[1].attrib['{kestro}ord'] if isinstance(tipo[1], ET.Element) else (str(tipo[1]), 0), unicos)
        self.tipos_por_chave[ch] = tipo
        return ch

    def check(self, dfas):
        dfas = tuple(sorted(dfas))
        if dfas not in self.chave_check:
            self.chave_check[dfas] = len(self.checks)
            self.checks.append(dfas)
        return self.chave_check[dfas]

    def estado(self, chaves):
        """A path's state: what every candidate type allows there."""
        chaves = frozenset(chaves)
        if chaves in self.chave_estado:
            return self.chave_estado[chaves]
        idx = len(self.estados)
        self.chave_estado[chaves] = idx
        est = {'texto': set(), 'filhos': {}, 'atributos': {}, 'livre': False, 'unicos': set()}
        self.estados.append(est)
        filhos_cand, attrs_cand = {}, {}
        for ch in sorted(chaves):
            tipo = self.tipos_por_chave[ch]
            est['unicos'] |= set(ch[2])
            if tipo[0] == 'simples':
                est['texto'] |= self.check_simples(tipo[1])
            elif tipo[0] == 'builtin':
                if tipo[1] == 'anyType':
                    est['livre'] = True
            elif tipo[0] == 'qualquer':
                est['livre'] = True
            else:
                ct = tipo[1]
                corpo = ct
                sc = filhos(ct, 'simpleContent')
                if sc:
                    ext = filhos(sc[0], 'extension')[0]
                    base = self.tipo_ref(ext, ext.get('base'))
                    if base[0] == 'simples':
                        est['texto'] |= self.check_simples(base[1])
                    elif base[0] != 'builtin':
                        raise NaoTraduzivel('simpleContent de complexo')
                    corpo = ext
                for p in corpo:
                    if p.tag in (q('sequence'), q('choice')):
                        self.particulas([p], filhos_cand)
                    elif p.tag == q('attribute'):
                        if p.get('use') == 'prohibited':
                            continue
                        nome, t = self.decl_atributo(p, False)
                        attrs_cand.setdefault(nome, set()).add(self.chave_tipo(t))
        for nome, ts in attrs_cand.items():
            dfas = set()
            for ch in sorted(ts):
                t = self.tipos_por_chave[ch]
                if t[0] == 'simples':
                    dfas |= self.check_simples(t[1])
            est['atributos'][nome] = self.check(dfas)
        est['texto'] = self.check(est['texto'])
        for nome, ts in filhos_cand.items():
            est['filhos'][nome] = self.estado(ts)
        return idx

    def gerar(self):
        self.tipos_por_chave = {}
        self.raizes = {}
        for nome, el in self.c.elementos.items():
            _, tipo, unicos = self.decl_elemento(el, True)
            self.raizes[nome] = self.estado([self.chave_tipo(tipo, unicos)])

    def cortes(self):
        """Byte ranges of the facet and uniqueness elements taken out, per file."""
        removidos = {id(el) for els in self.removidos.values() for el in els} | self.unicos_removidos
        por_arquivo = {}
        for a in self.c.arquivos.values():
            texto = a.bytes
            comentarios = [(m.start(), m.end()) for m in re.finditer(rb'<!--.*?-->', texto, re.S)]
            cortes = []
            for tag in FACETAS + ('unique',):
                t = tag.encode()
                achados = []
                for m in re.finditer(rb'<(?:[A-Za-z_][\w.-]*:)?' + t + rb'\b[^>]*?(?:/>|>.*?</(?:[A-Za-z_][\w.-]*:)?' + t +
                                     rb'\s*>)', texto, re.S):
                    if any(s <= m.start() < e for s, e in comentarios):
                        continue
                    achados.append((m.start(), m.end()))
                els = [el for el in a.raiz.iter() if el.tag == q(tag)]
                if len(els) != len(achados):
                    raise NaoTraduzivel('%s de %s nao localizados no texto' % (tag, a.nome))
                cortes += [achados[i] for i, el in enumerate(els) if id(el) in removidos]
            cortes.sort()
            if any(x[1] > y[0] for x, y in zip(cortes, cortes[1:])):
                raise NaoTraduzivel('cortes sobrepostos em %s' % a.nome)
            por_arquivo[a.nome] = cortes
        return por_arquivo


# --------------------------------------------------------------- output ----

def cstr(s):
    b = s.encode('utf-8')
    out = []
    for x in b:
        if 0x20 <= x < 0x7F and x not in (0x22, 0x5C, 0x3F):
            out.append(chr(x))
        else:
            out.append('\\%03o' % x)
    return '"' + ''.join(out) + '"'


def hash_arquivos(arquivos):
    h = hashlib.sha256()
    for nome in sorted(arquivos):
        b = arquivos[nome].bytes
        h.update(nome.encode('utf-8') + b'\0' + str(len(b)).encode() + b'\0' + b)
    return h.hexdigest()


def emitir(saida, conjuntos):
    w = io.StringIO()
    p = lambda *a: print(*a, file=w)
    p('// Generated by gerar_facetas.py from the shipped schemas; do not edit.')
    p('#include "nfce/sefaz/ssl/internal/FacetasGeradas.h"')
    p('namespace Kestro::PDV::Fiscal::Facetas {')
    p('namespace {')
    lista_conj = []
    for ci, (rotulo, raiz, g, cortes) in enumerate(conjuntos):
        pre = 'c%d_' % ci
        for di, d in enumerate(g.dfas):
            nclasses = max(d['classe']) + 1
            p('const std::uint8_t %sclasse%d[256] = {%s};' % (pre, di, ','.join(map(str, d['classe']))))
            p('const std::int16_t %strans%d[] = {%s};' % (
                pre, di, ','.join(str(x) for linha in d['trans'] for x in linha)))
            p('const std::uint8_t %saceita%d[] = {%s};' % (pre, di, ','.join('1' if a else '0' for a in d['aceita'])))
            lista = lambda xs: ''.join(cstr(x) + ',' for x in xs)
            if 'enumeracao' in d:
                vistos = [v for v in d['enumeracao'] if all(ord(c) < ALFA for c in v)]
                p('const char* const %senum%d[] = {%snullptr};' % (pre, di, lista(d['enumeracao'])))
            elif 'min' in d:
                mx = d['max'] if d['max'] is not None else d['min'] + 3
                vistos = sorted({'a' * d['min'], 'a' * ((d['min'] + mx) // 2), 'a' * mx})
            else:
                vistos = exemplos(d, '%s%d' % (rotulo, di))
            p('const char* const %spad%d[] = {%snullptr};' % (pre, di, lista(d.get('padroes', []))))
            p('const char* const %sex%d[] = {%snullptr};' % (pre, di, lista(vistos)))
            d['nclasses'] = nclasses
        p('const TAutomato %sautomatos[] = {' % pre)
        for di, d in enumerate(g.dfas):
            enum = '%senum%d' % (pre, di) if 'enumeracao' in d else 'nullptr'
            mx = d.get('max')
            p('  {%sclasse%d, %strans%d, %saceita%d, %d, %sex%d, %spad%d, %s, %d, %d},' % (
                pre, di, pre, di, pre, di, d['nclasses'], pre, di, pre, di, enum, d.get('min', 0),
                -1 if mx is None else mx))
        p('  {}};')
        for k, dfas in enumerate(g.checks):
            p('const std::uint16_t %scheck%d[] = {%s};' % (pre, k, ','.join(map(str, list(dfas) + [0xFFFF]))))
        p('const std::uint16_t* const %schecks[] = {%s};' % (pre, ','.join('%scheck%d' % (pre, k) for k in range(len(g.checks)))))
        for k, dfas in enumerate(g.checks):
            d = produto([g.dfas[i] for i in dfas])
            p('const std::uint8_t %spclasse%d[256] = {%s};' % (pre, k, ','.join(map(str, d['classe']))))
            p('const std::int16_t %sptrans%d[] = {%s};' % (
                pre, k, ','.join(str(x) for linha in d['trans'] for x in linha)))
            p('const std::uint8_t %spaceita%d[] = {%s};' % (pre, k, ','.join('1' if a else '0' for a in d['aceita'])))
            d['nclasses'] = max(d['classe']) + 1
            g.produtos.append(d)
        p('const TAutomato %sprodutos[] = {' % pre)
        for k, d in enumerate(g.produtos):
            p('  {%spclasse%d, %sptrans%d, %spaceita%d, %d, nullptr, nullptr, nullptr, %d, %d},' % (
                pre, k, pre, k, pre, k, d['nclasses'], d['min'], -1 if d['max'] is None else d['max']))
        p('  {}};')
        for ei, est in enumerate(g.estados):
            fs = list(est['filhos'].items())  # schema order: the walk resumes where it found the last
            p('const TFilho %sfilhos%d[] = {%s{nullptr, nullptr, 0}};' % (
                pre, ei, ''.join('{%s, %s, %d},' % (cstr(ns), cstr(n), s) for (ns, n), s in fs)))
            ats = list(est['atributos'].items())
            p('const TAtributo %satribs%d[] = {%s{nullptr, nullptr, 0}};' % (
                pre, ei, ''.join('{%s, %s, %d},' % (cstr(ns), cstr(n), c) for (ns, n), c in ats)))
            if est['unicos']:
                p('const char* const %sunicos%d[] = {%snullptr};' % (
                    pre, ei, ''.join(cstr(n) + ',' for n in sorted(est['unicos']))))
        p('const TEstado %sestados[] = {' % pre)
        for ei, est in enumerate(g.estados):
            p('  {%sfilhos%d, %satribs%d, %d, %s, %s},' % (pre, ei, pre, ei, est['texto'],
                                                        'true' if est['livre'] else 'false',
                                                        '%sunicos%d' % (pre, ei) if est['unicos'] else 'nullptr'))
        p('};')
        p('const TFilho %sraizes[] = {%s{nullptr, nullptr, 0}};' % (
            pre, ''.join('{%s, %s, %d},' % (cstr(ns), cstr(n), s) for (ns, n), s in sorted(g.raizes.items()))))
        for fi, nome in enumerate(sorted(cortes)):
            cs = cortes[nome]
            p('const TCorte %scortes%d[] = {%s{0, 0}};' % (pre, fi, ''.join('{%d, %d},' % c for c in cs)))
        p('const TArquivoGerado %sarquivos[] = {%s{nullptr, nullptr}};' % (
            pre, ''.join('{%s, %scortes%d},' % (cstr(nome), pre, fi) for fi, nome in enumerate(sorted(cortes)))))
        lista_conj.append('{%s, %s, %s, %sarquivos, %sautomatos, %d, %schecks, %sestados, %sraizes, %sprodutos}' % (
            cstr(rotulo), cstr(raiz), cstr(hash_arquivos(g.c.arquivos)), pre, pre, len(g.dfas), pre, pre, pre, pre))
    p('const TConjuntoGerado kConjuntos[] = {%s};' % ','.join(lista_conj + ['{}']))
    p('} // namespace')
    p('const TConjuntoGerado* Conjuntos() { return kConjuntos; }')
    p('} // namespace Kestro::PDV::Fiscal::Facetas')
    with open(saida, 'w') as f:
        f.write(w.getvalue())


def main():
    # gerar_facetas.py <out.cpp> <folder>:<root> ...
    saida = sys.argv[1]
    conjuntos = []
    for arg in sys.argv[2:]:
        pasta, raiz = arg.rsplit(':', 1)
        rotulo = os.path.basename(os.path.normpath(pasta)) + '/' + raiz
        try:
            conj = Conjunto(pasta, raiz)
            g = Gerador(conj)
            g.gerar()
            cortes = g.cortes()
        except NaoTraduzivel as e:
            print('gerar_facetas: %s nao gerado (%s)' % (rotulo, e), file=sys.stderr)
            continue
        conjuntos.append((rotulo, raiz, g, cortes))
        print('gerar_facetas: %s: %d automatos, %d estados, %d facetas e unicidades retiradas' % (
            rotulo, len(g.dfas), len(g.estados), sum(len(c) for c in cortes.values())), file=sys.stderr)
    emitir(saida, conjuntos)


if __name__ == '__main__':
    main()
