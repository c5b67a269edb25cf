#pragma once
// The per-terminal configuration catalogue: the fixed list of settings that
// live in TB_PDV_CONFIGURACAO once the database is connected. It decides which
// keys the configuration file redirects, how each value is checked and put in
// its stored form, and what the settings centre shows.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/config/Excecoes.h"

namespace Kestro::PDV::Configuracao {

inline constexpr int TamanhoMaximoValorConfiguracao = 2048;

struct TDefinicaoConfigPDV {
    QString Secao;
    QString Chave;
    QString Padrao;
    QString Rotulo;
    QString Ajuda;
    QString Controle;
    QChar Tipo;  // 'B' Boolean, 'I' integer, 'D' decimal, 'S' text
    int Pagina = 0;
    int Minimo = 0;
    int Maximo = 0;
    bool SomenteLeitura = false;

    // False when read-only; SomenteBackup allows only BACKUP; SomentePedidos allows
    // RESTAURANTE and the three PDV printing keys of the orders screen.
    bool PodeEditar(bool somenteBackup, bool somentePedidos) const;
    // A value is written when there was none, when it changed, or for
    // CALENDARIO_FISCAL Confirmado whenever the calendar was changed.
    bool PrecisaGravar(bool temOriginal, const QString& original, const QString& valor, bool calendarioAlterado) const;
    // "SECAO|CHAVE" in upper case: the key of caches and edit buffers.
    QString Identificador() const;
    // The stored form of a value; EArgumentException with the entry's message,
    // EEncodingError for text outside Windows-1252.
    QString Normalizar(const QString& valor) const;
};

// The 81 entries, in catalogue order, freshly built.
std::vector<TDefinicaoConfigPDV> CatalogoConfiguracaoPDV();
// The entry of (secao, chave) ignoring case; nullopt when none.
std::optional<TDefinicaoConfigPDV> LocalizarDefinicaoConfig(const QString& secao, const QString& chave);
// Faster test of membership (used on every configuration read).
bool ChaveDoCatalogo(const QString& secao, const QString& chave);

// Keys of older versions removed by the INI clean-up besides the catalogue's ("GRUPO|Chave").
QStringList ChavesLegadasIni();

// CALENDARIO_FISCAL entry `chave`, its value asked of `leitor` and normalised;
// EInvalidOpException "Definicao do calendario ausente: " + chave when unknown.
QString LerDefinicaoCalendarioFiscal(const QString& chave,
                                     const std::function<QString(const TDefinicaoConfigPDV&)>& leitor);

// The checkbox value to save: `marcado` when there is an earlier value and the
// box differs from it, otherwise `atual`.
bool ValorEditadoBooleano(bool atual, bool marcado, bool temOriginal, const QString& original);

// Full settings screen over company data kept by the back office with local
// changes pending: EInvalidOpException.
void ValidarEmpresaMantidaRetaguarda(bool somenteBackup, bool somentePedidos, bool empresaMantidaRetaguarda,
                                     const std::function<bool()>& temAlteracoesLocais);

enum class TFalhaEnderecoEmpresa { Nenhuma, UFInvalida, MunicipioInvalido };

TFalhaEnderecoEmpresa VerificarEnderecoEmpresa(const QString& uf, const QString& cidade,
                                               const std::function<bool(const QString& uf)>& ufExiste,
                                               const std::function<bool(const QString& uf, const QString& cidade)>& cidadeExiste);

struct TValorConfiguracaoPDV {
    QString Grupo;  // trimmed, upper case
    QString Chave;  // trimmed, upper case
    QChar Tipo;
    QString Valor;

    static TValorConfiguracaoPDV Criar(const QString& grupo, const QString& chave, QChar tipo, const QString& valor);
    QString Identificador() const { return Grupo + QLatin1Char('|') + Chave; }
};

// Checks a value as the database store accepts it (identifier, length, type
// letter and form), EArgumentException with the store's messages otherwise.
void ValidarValorConfiguracao(const TValorConfiguracaoPDV& valor);

} // namespace Kestro::PDV::Configuracao
