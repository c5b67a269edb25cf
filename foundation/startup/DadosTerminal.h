#pragma once
// The terminal's own data as the connection module keeps it in memory, and
// the small pure rules of the terminal data and of the day turnover.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Configuracao {
class TSegredosBanco;
}

namespace Kestro::BancoDados {
class TConexao;
}

namespace Kestro::PDV::Infraestrutura {

// A database answer that breaks the module's expectations (no movement row...).
class EDatabaseError : public Kestro::Exception {
public:
    using Exception::Exception;
};

// The terminal's row of TB_ECF_MOVIMENTO (key ID_MOVIMENTO = terminal number).
struct TMovimentoCaixa {
    QString DiaAberto;   // "S" while the fiscal day is open
    QDate DataAtual;     // the movement date (invalid when none)
    int Operador = 0;    // user ids, 0 when none
    int Supervisor = 0;
};

// Row 1 of TB_ECF_PARAMETRO; AjusteTotalCupom and DigitaVendaPOS as the catalogue decides.
struct TParametrosPDV {
    QString VendaQtdeZero;
    QDateTime DataCarga;
    QString ConfirmaSupervisor;
    QString AjusteTotalCupom;
    QString MascaraBalanca;
    QString DigitaVendaPOS;
};

// Header of the IBPT table (row id = 1 of tb_ibpt_tabela).
struct TIBPTTabela {
    QDate VigenciaInicio;
    QDate VigenciaFim;
    QString Chave;
    QString Versao;
    QString Fonte;

    void Clear() { *this = TIBPTTabela(); }
    // Clears, then reads the row through the given connection.
    void AtualizarDados(BancoDados::TConexao& conexao);
};

// The company as fiscal issuer (the emitter record the fiscal code fills its documents from).
struct TEmitenteNFCe {
    QString CNPJ;
    QString IE;
    QString RazaoSocial;
    QString Fantasia;
    QString Telefone;
    int CEP = 0;
    QString Logradouro;
    QString Numero;
    QString Complemento;
    QString Bairro;
    int CodigoMunicipio = 0;
    QString Municipio;
    QString UF;
    int CRT = 0;

    bool operator==(const TEmitenteNFCe&) const = default;
};

// What the static PIX screen shows.
struct TDadosPixManual {
    QString Chave;   // PIX_CHAVE of the terminal configuration row
    QString Nome;    // company RAZAO_SOCIAL
    QString Cidade;  // company CIDADE
};

// Key form of TB_IBPT.CODIGO: the digits (at most 8); 7 give dd.dd.dd.d, 8
// give dd.dd.dd.d.d, fewer than 7 are padded with blanks to 8, more than 8
// give the first 8 without separators.
QString FormatarCodigoNCM(const QString& ncm);

// An edit mask of the legacy screens ("99\.999\-999;0;_"): '9' takes the next
// character of the value, "\x" is the literal x, the blank character fills
// positions the value does not reach; the literals are not part of the value.
QString AplicarMascara(const QString& mascara, const QString& valor);
// A non-empty trimmed CEP shown as 99.999-999; empty stays empty.
QString FormatarCEPExibicao(const QString& cep);
// 11 characters as 999.999.999-99, 14 as 99.999.999/9999-99, others unchanged.
QString FormatarCPFCNPJExibicao(const QString& documento);

// The day-turnover decision: both dates as whole days; with the day open and
// the dates different, 1 (inconsistent) when the movement date is missing or
// later than today, else 2 (an earlier day is still open); 0 otherwise.
int AvaliarViradaMovimento(bool diaAberto, const QDate& dataMovimento, const QDate& hoje);

// What the main window does with the turnover notice: 0 no notice; 2 only
// show it when automatic closing is configured or, failing that, a sale is
// open; 1 open the day-closing screen.
int DecidirAvisoFechamento(const QString& aviso, const std::function<bool()>& fechamentoAutomatico,
                           const std::function<bool()>& vendaAberta);

// Typed password against the stored form of the users' table
// (foundation/core/SenhaArmazenada.h), ignoring the case of ASCII letters.
// 0 user not found (the reader is not called), 1 wrong, 2 right; a stored
// value in clear or corrupt is always wrong.
int ConferirSenhaUsuario(bool encontrado, const std::function<QString()>& lerSenha, const QString& senhaDigitada);

// Converts every password of TB_USUARIO still in clear (an older database's
// rows, NULL read as the empty password it stood for) into the stored form,
// in one transaction; a value that starts as the stored form is left as it
// is. Returns how many rows were converted. Runs at each start; a second
// terminal converting at the same time makes this one try again.
// `antesDeGravar` runs once, inside the transaction, before the first row
// is rewritten, when a value in clear that is not empty is among them.
int ConverterSenhasEmClaro(BancoDados::TConexao& conexao, const std::function<void()>& antesDeGravar = {});
// The same for the secrets of TB_ECF_CONFIGURACAO still in clear: each is
// stored encrypted (TSegredosBanco). Returns how many values were converted.
int ConverterSegredosEmClaro(BancoDados::TConexao& conexao, Configuracao::TSegredosBanco& segredos,
                             const std::function<void()>& antesDeGravar = {});

using Kestro::MensagemExcecao;
using Kestro::NomeClasseExcecao;

} // namespace Kestro::PDV::Infraestrutura
