#pragma once
// The fiscal JSON documents (the context of an NFC-e, the product snapshot):
// members written by name, the versioned root read, and required members
// (a missing member or one of another type raises EConvertError naming it,
// so nothing partial is read).
#include <QString>
#include <cstdint>
#include <limits>

#include "foundation/core/Currency.h"
#include "foundation/core/Excecao.h"
#include "sale/JsonCompacto.h"

namespace Kestro::PDV::Fiscal::Interno {

class TMembrosJson {
public:
    explicit TMembrosJson(const Vendas::TValorJson& objeto) : FObjeto(objeto) {}

    const Vendas::TValorJson* Opcional(const char* nome) const { return FObjeto.Membro(QString::fromLatin1(nome)); }

    const Vendas::TValorJson& Exigir(const char* nome) const {
        const Vendas::TValorJson* v = Opcional(nome);
        if (!v)
            throw EConvertError(QStringLiteral("Campo obrigatorio ausente: %1").arg(QLatin1String(nome)));
        return *v;
    }

    [[noreturn]] static void Invalido(const char* nome) {
        throw EConvertError(QStringLiteral("Valor invalido no campo %1").arg(QLatin1String(nome)));
    }

    QString Texto(const char* nome) const { return ComoTexto(Exigir(nome), nome); }
    static QString ComoTexto(const Vendas::TValorJson& v, const char* nome) {
        if (!v.EhTexto())
            Invalido(nome);
        return v.Texto();
    }

    int64_t Inteiro64(const char* nome) const {
        int64_t n = 0;
        if (!Exigir(nome).Inteiro(n))
            Invalido(nome);
        return n;
    }
    int Inteiro(const char* nome) const {
        const int64_t n = Inteiro64(nome);
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            Invalido(nome);
        return int(n);
    }

    bool Logico(const char* nome) const { return ComoLogico(Exigir(nome), nome); }
    static bool ComoLogico(const Vendas::TValorJson& v, const char* nome) {
        if (!v.EhLogico())
            Invalido(nome);
        return v.Logico();
    }

    const Vendas::TValorJson& Objeto(const char* nome) const {
        const Vendas::TValorJson& v = Exigir(nome);
        if (!v.EhObjeto())
            Invalido(nome);
        return v;
    }
    const Vendas::TValorJson& Lista(const char* nome) const {
        const Vendas::TValorJson& v = Exigir(nome);
        if (!v.EhLista())
            Invalido(nome);
        return v;
    }

    // A money or rate written as a string in invariant notation ("0.9").
    Currency Moeda(const char* nome) const { return ComoMoeda(Exigir(nome), nome); }
    static Currency ComoMoeda(const Vendas::TValorJson& v, const char* nome) {
        const QString texto = ComoTexto(v, nome);
        if (texto.contains(u','))
            Invalido(nome);
        const auto valor = Currency::FromString(texto);
        if (!valor)
            Invalido(nome);
        return *valor;
    }

private:
    const Vendas::TValorJson& FObjeto;
};

// Members written as "name": value into the open object.
class TMembrosEscritos {
public:
    explicit TMembrosEscritos(Vendas::TEscritorJson& w) : W(w) {}
    void Texto(const char* chave, const QString& valor) {
        W.Chave(QString::fromLatin1(chave));
        W.Texto(valor);
    }
    void Numero(const char* chave, int64_t valor) {
        W.Chave(QString::fromLatin1(chave));
        W.Numero(valor);
    }
    void Logico(const char* chave, bool valor) {
        W.Chave(QString::fromLatin1(chave));
        W.Logico(valor);
    }
    // Money and rates as invariant strings ("0.9").
    void Moeda(const char* chave, Currency valor) { Texto(chave, valor.TextoInvariante()); }

private:
    Vendas::TEscritorJson& W;
};

// The root object of a document whose "versao" must be the number 1:
// EConvertError `invalido` for text that is no JSON object, `versao` otherwise.
inline Vendas::TValorJson LerRaizVersao1(const QString& texto, const QString& invalido, const QString& versao) {
    Vendas::TValorJson raiz;
    try {
        raiz = Vendas::TValorJson::Ler(texto);
    } catch (const EConvertError&) {
        throw EConvertError(invalido);
    }
    if (!raiz.EhObjeto())
        throw EConvertError(invalido);
    int64_t numero = 0;
    const Vendas::TValorJson* v = raiz.Membro(u"versao");
    if (!v || !v->Inteiro(numero) || numero != 1)
        throw EConvertError(versao);
    return raiz;
}

} // namespace Kestro::PDV::Fiscal::Interno
